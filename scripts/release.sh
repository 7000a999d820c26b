#!/usr/bin/env bash
# Makes the Windows release package from this checkout:
#   bash scripts/release.sh [--arch i686|x86_64]    (default: i686)
# Builds vantoki.dll and vantoki-host.exe with release settings in a build
# folder of its own (build-release-win32 or -win64), writes
# dist/vantoki-VERSION-win32.zip (win64 for x86_64), lists every package in
# dist/SHA256SUMS, and prints the package's path as its last line.
#
# Two runs on the same commit give the same bytes, wherever and whenever
# they run: every time stamp is the commit's (SOURCE_DATE_EPOCH), the build
# paths stay out of the binaries, and the zip has fixed times and order.
# The contact address is VANTOKI_CONTACT_ADDRESS when it is set.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

arch=i686
while [ $# -gt 0 ]; do
  case "$1" in
    --arch) arch=${2:-}; shift 2 || shift ;;
    --arch=*) arch=${1#--arch=}; shift ;;
    *) echo "usage: bash scripts/release.sh [--arch i686|x86_64]" >&2; exit 64 ;;
  esac
done
case "$arch" in
  i686) suffix=win32; compiler=g++-mingw-w64-i686 ;;
  x86_64) suffix=win64; compiler=g++-mingw-w64-x86-64 ;;
  *) echo "release.sh: unknown architecture '$arch' (i686 or x86_64)" >&2
     exit 64 ;;
esac

bash "$root/scripts/install-packages.sh" cmake make git python3 zip \
  nlohmann-json3-dev \
  "$compiler" >&2

SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct)
export SOURCE_DATE_EPOCH
if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
  echo "release.sh: warning: the checkout has uncommitted changes; the" \
    "package is not the commit's" >&2
fi

build=$root/build-release-$suffix
contact=()
if [ -n "${VANTOKI_CONTACT_ADDRESS:-}" ]; then
  contact=(-DVANTOKI_CONTACT_ADDRESS="$VANTOKI_CONTACT_ADDRESS")
fi
cmake -S "$root" -B "$build" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$arch.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DVANTOKI_RELEASE=ON -DVANTOKI_TESTS=OFF \
  "${contact[@]}" >/dev/null
# The linker writes the commit's time into each binary: a build folder from
# an earlier commit whose sources this one did not change would otherwise
# keep the earlier time, so the binaries are always linked anew.
rm -f "$build/vantoki.dll" "$build/vantoki-host.exe"
cmake --build "$build" --parallel "$(nproc 2>/dev/null || echo 2)" \
  --target vantoki vantoki-host >&2

version=$(sed -n 's/^#define VANTOKI_VERSION "\(.*\)"$/\1/p' \
  "$build/generated/version.h")
address=$(sed -n 's/^VANTOKI_CONTACT_ADDRESS:STRING=//p' "$build/CMakeCache.txt")
package=$root/dist/vantoki-$version-$suffix.zip
mkdir -p "$root/dist"
/usr/bin/python3 "$root/scripts/make-package.py" --source "$root" \
  --build "$build" --version "$version" --arch "$suffix" \
  --contact "$address" --epoch "$SOURCE_DATE_EPOCH" --out "$package"
(cd "$root/dist" && sha256sum vantoki-*.zip >SHA256SUMS)
echo "$package"
