#!/usr/bin/env bash
# Prints the name of the Debian package with the sanitizer and fuzzer
# runtime of the installed clang (libclang-rt-MAJOR-dev).
set -euo pipefail
major=$(clang --version | sed -n 's/.*clang version \([0-9][0-9]*\)\..*/\1/p' |
  head -n 1)
if [ -z "$major" ]; then
  echo "clang-runtime.sh: cannot tell the version of clang" >&2
  exit 1
fi
echo "libclang-rt-$major-dev"
