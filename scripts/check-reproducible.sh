#!/usr/bin/env bash
# Builds a release package twice, from two clean clones of this checkout's
# commit in two different folders (one with a space in its path), one after
# the other, and compares the bytes:
#   bash scripts/check-reproducible.sh [--arch i686|x86_64]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$root" rev-parse HEAD)

work=$(mktemp -d "${TMPDIR:-/tmp}/vantoki-reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT
packages=()
for clone in "$work/first/vantoki" "$work/second clone/other-name"; do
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
