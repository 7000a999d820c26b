#!/usr/bin/env bash
# Makes a release package from this checkout:
#   bash scripts/release.sh [--arch i686|x86_64] [--contact ADDRESS]
#   bash scripts/release.sh --deb [--contact ADDRESS]
# The Windows package (default: i686) builds vantoki.dll and
# vantoki-host.exe with release settings in a build folder of its own
# (build-release-win32 or -win64) and writes dist/vantoki-VERSION-win32.zip
# (win64 for x86_64); --deb builds the Linux host and plug-in in
# build-release-deb and writes dist/vantoki_VERSION_ARCH.deb
# (scripts/make-deb.sh). Every package is listed in dist/SHA256SUMS, and
# the package's path is the last line printed.
#
# Two runs on the same commit give the same bytes, wherever and whenever
# they run: every time stamp is the commit's (SOURCE_DATE_EPOCH), the build
# paths stay out of the binaries, and the zip has fixed times and order.
#
# The contact address, which the parse-failure message, the zip's README,
# the version resources and the .deb's maintainer name, is --contact's, else
# VANTOKI_CONTACT_ADDRESS's, else the build's placeholder, with a warning.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

usage() {
  echo "usage: bash scripts/release.sh [--arch i686|x86_64 | --deb]" \
    "[--contact ADDRESS]" >&2
  exit 64
}
arch=i686
deb=
contact=${VANTOKI_CONTACT_ADDRESS:-}
while [ $# -gt 0 ]; do
  case "$1" in
    --arch) [ $# -ge 2 ] || usage; arch=$2; shift 2 ;;
    --arch=*) arch=${1#--arch=}; shift ;;
    --contact) [ $# -ge 2 ] || usage; contact=$2; shift 2 ;;
    --contact=*) contact=${1#--contact=}; shift ;;
    --deb) deb=1; shift ;;
    *) usage ;;
  esac
done
# The address stands in C strings, a resource script and the .deb's
# control file: plain ASCII, as an address or a URL is written.
if [ -n "$contact" ] &&
    ! LC_ALL=C grep -qxE '[A-Za-z0-9@._+:/-]{1,100}' <<<"$contact"; then
  echo "release.sh: the contact address '$contact' must be 1 to 100 ASCII" \
    "letters, digits and @._+:/-" >&2
  exit 64
fi
if [ -n "$deb" ]; then
  suffix=deb
  packages=(cmake make g++ libc-bin binutils dpkg-dev libcurl4-openssl-dev
    zlib1g-dev libssl-dev)
  toolchain=()
else
  case "$arch" in
    i686) suffix=win32; packages=(g++-mingw-w64-i686) ;;
    x86_64) suffix=win64; packages=(g++-mingw-w64-x86-64) ;;
    *) echo "release.sh: unknown architecture '$arch' (i686 or x86_64)" >&2
       exit 64 ;;
  esac
  # zlib, which the host links in.
  packages+=(libz-mingw-w64-dev cmake make python3 zip)
  toolchain=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$arch.cmake")
fi

bash "$root/scripts/install-packages.sh" git nlohmann-json3-dev \
  "${packages[@]}" >&2

SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct)
export SOURCE_DATE_EPOCH
if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
  echo "release.sh: warning: the checkout has uncommitted changes; the" \
    "package is not the commit's" >&2
fi

build=$root/build-release-$suffix
# Without an address the cache's earlier one is dropped: the build's
# placeholder it is.
address_setting=(-UVANTOKI_CONTACT_ADDRESS)
if [ -n "$contact" ]; then
  address_setting=(-DVANTOKI_CONTACT_ADDRESS="$contact")
fi
cmake -S "$root" -B "$build" "${toolchain[@]}" \
  -DCMAKE_BUILD_TYPE=Release -DVANTOKI_RELEASE=ON -DVANTOKI_TESTS=OFF \
  "${address_setting[@]}" >/dev/null
# A Windows binary carries the commit's time stamp: it is linked anew in
# every run, also when no source of it changed since the last commit.
rm -f "$build/vantoki.dll" "$build/vantoki-host.exe"
# Inside a make jobserver (scripts/test.sh shares one among its builds) the
# build takes its jobs from it; otherwise as many as there are processors.
parallel=(--parallel "$(nproc 2>/dev/null || echo 2)")
[[ ${MAKEFLAGS:-} != *--jobserver-auth=* ]] || parallel=()
cmake --build "$build" "${parallel[@]}" >&2

version=$(sed -n 's/^#define VANTOKI_VERSION "\(.*\)"$/\1/p' \
  "$build/generated/version.h")
address=$(sed -n 's/^VANTOKI_CONTACT_ADDRESS:STRING=//p' "$build/CMakeCache.txt")
placeholder=$(sed -n 's/^set(VANTOKI_CONTACT_ADDRESS "\([^"]*\)".*/\1/p' \
  "$root/CMakeLists.txt")
if [ "$address" = "$placeholder" ]; then
  echo "release.sh: warning: the contact address is still the placeholder" \
    "$placeholder, which the parse-failure message and the package send" \
    "users to; name the real one with --contact ADDRESS (or" \
    "VANTOKI_CONTACT_ADDRESS)" >&2
fi
mkdir -p "$root/dist"
if [ -n "$deb" ]; then
  package=$(bash "$root/scripts/make-deb.sh" "$build" "$version" "$address" \
    "$root/dist")
else
  package=$root/dist/vantoki-$version-$suffix.zip
  /usr/bin/python3 "$root/scripts/make-package.py" --source "$root" \
    --build "$build" --version "$version" --arch "$suffix" \
    --contact "$address" --epoch "$SOURCE_DATE_EPOCH" --out "$package"
fi
# Each package reaches dist/ whole (written aside, then renamed); the list
# is written under a lock, so that runs side by side list every package.
(cd "$root/dist" && exec 3>.SHA256SUMS.lock && flock 3 &&
  shopt -s nullglob && listed=(vantoki-*.zip vantoki_*.deb) &&
  sha256sum "${listed[@]}" >SHA256SUMS.part && mv SHA256SUMS.part SHA256SUMS)
echo "$package"
