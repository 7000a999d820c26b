#!/usr/bin/env bash
# Runs the tests of the 32-bit Windows build, the product, under 32-bit Wine
# on qemu user-mode emulation. Slow: the first start of Wine takes minutes,
# later starts a minute or more each. Not part of scripts/test.sh; run it by
# hand, as root (it adds the i386 architecture and registers qemu), on an
# x86-64 Debian machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  apt-get update -qq
fi
bash "$root/scripts/install-packages.sh" \
  cmake make g++-mingw-w64-i686 libz-mingw-w64-dev googletest binutils \
  wine32:i386 qemu-user-static locales unzip nlohmann-json3-dev

# The kernel runs no 32-bit ELF programs here: hand them to qemu.
mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc 2>/dev/null || true
if [ ! -e /proc/sys/fs/binfmt_misc/qemu-i386 ]; then
  printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F' \
    >/proc/sys/fs/binfmt_misc/register
fi

build=$root/build-win32
cmake -S "$root" -B "$build" -DVANTOKI_TESTS=ON \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" >/dev/null
cmake --build "$build" --parallel "$jobs"

wine=$root/scripts/wine-run.sh
cd "$build"
failed=0
# Every test program that CTest knows, with a Japanese ANSI code page (932),
# as on a Japanese system.
mapfile -t programs <"$build/test-programs.txt"
for program in "${programs[@]}"; do
  echo "== $program.exe (32-bit, emulated)"
  VANTOKI_WINE_LOCALE=ja "$wine" "./$program.exe" </dev/null || failed=1
done
# The host's end-to-end cases against the DLL and the program as they ship:
# the 32-bit release package, unpacked alone.
package=$(bash "$root/scripts/release.sh" | tail -n 1)
unpacked=$(mktemp -d "${TMPDIR:-/tmp}/vantoki-win32-package.XXXXXX")
trap 'rm -rf "$unpacked"' EXIT
(cd "$unpacked" && unzip -q "$package")
echo "== vantoki-host.exe from $(basename "$package") (32-bit, emulated)"
version=$(sed -n 's/^#define VANTOKI_VERSION "\(.*\)"$/\1/p' \
  "$build/generated/version.h")
/usr/bin/python3 "$root/host/cli/host_test.py" --emulator "$wine" \
  --host "$unpacked/$(basename "$package" .zip)/vantoki-host.exe" \
  --source "$root" \
  --version "$version" || failed=1
ctest -R dll_exports || failed=1
exit $failed
