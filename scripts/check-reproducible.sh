#!/usr/bin/env bash
# Builds a release package twice, from two clean clones of this checkout's
# commit in two different folders (one with a space in its path), one after
# the other, and compares the bytes:
#   bash scripts/check-reproducible.sh [--against PACKAGE] [--arch i686|x86_64]
# With --against, PACKAGE (built by release.sh from this checkout, clean,
# at its commit, with the same arguments) is the first of the two: only
# the second is built, in a clone whose path differs from this one's.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$root" rev-parse HEAD)

packages=()
if [ "${1:-}" = --against ]; then
  [ $# -ge 2 ] || { echo "usage: $0 [--against PACKAGE] [--arch ARCH]" >&2; exit 64; }
  if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
    echo "check-reproducible.sh: the checkout has uncommitted changes, so" \
      "$2 is not its commit's package" >&2
    exit 64
  fi
  packages+=("$2")
  shift 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vantoki-reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT
clones=("$work/first/vantoki" "$work/second clone/other-name")
for clone in "${clones[@]:${#packages[@]}}"; do
  git clone -q "$root" "$clone"
  git -C "$clone" checkout -q "$commit"
  packages+=("$(bash "$clone/scripts/release.sh" "$@" 2>/dev/null | tail -n 1)")
  sleep 1  # the second build runs at another time
done
sha256sum "${packages[@]}" | sed "s|$work/||"
if cmp -s "${packages[0]}" "${packages[1]}"; then
  echo "reproducible: the two packages of $commit are byte-identical"
else
  echo "FAILED: the two packages of $commit differ"
  exit 1
fi
