#!/usr/bin/env bash
# Builds a release package twice, from two clean clones of this checkout's
# commit in two different folders (one with a space in its path), one after
# the other, and compares the bytes:
#   bash scripts/check-reproducible.sh [--against-when-ready FILE] [--arch ARCH]
# With --against-when-ready, only the second package is built, in a clone
# whose path differs from this checkout's; the first is the package whose
# path FILE holds once it is there: one that release.sh builds from this
# checkout (clean, at its commit, with the same arguments) meanwhile. An
# empty FILE (that build failed) fails the check.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$root" rev-parse HEAD)

ready=
if [ "${1:-}" = --against-when-ready ]; then
  [ $# -ge 2 ] || {
    echo "usage: $0 [--against-when-ready FILE] [--arch ARCH]" >&2
    exit 64
  }
  if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
    echo "check-reproducible.sh: the checkout has uncommitted changes: its" \
      "package is not its commit's" >&2
    exit 64
  fi
  ready=$2
  shift 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vantoki-reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT
clones=("$work/first/vantoki" "$work/second clone/other-name")
[ -z "$ready" ] || clones=("${clones[1]}")
packages=()
for clone in "${clones[@]}"; do
  git clone -q "$root" "$clone"
  git -C "$clone" checkout -q "$commit"
  packages+=("$(bash "$clone/scripts/release.sh" "$@" 2>/dev/null | tail -n 1)")
  sleep 1  # the second build runs at another time
done
if [ -n "$ready" ]; then
  until [ -e "$ready" ]; do sleep 2; done
  first=$(cat "$ready")
  [ -n "$first" ] || { echo "FAILED: the first package was not built"; exit 1; }
  packages=("$first" "${packages[@]}")
fi
sha256sum "${packages[@]}" | sed "s|$work/||"
if cmp -s "${packages[0]}" "${packages[1]}"; then
  echo "reproducible: the two packages of $commit are byte-identical"
else
  echo "FAILED: the two packages of $commit differ"
  exit 1
fi
