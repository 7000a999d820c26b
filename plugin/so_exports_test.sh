#!/bin/sh
# The shared library exports exactly the four entry points.
set -eu
library=$1
actual=$(nm -D --defined-only "$library" | awk '{print $NF}' | sort | tr '\n' ' ')
expected="execute getversion load unload "
if [ "$actual" != "$expected" ]; then
  echo "exported: $actual"
  echo "expected: $expected"
  exit 1
fi
echo "exports: $actual"
