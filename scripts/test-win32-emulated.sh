#!/usr/bin/env bash
# Runs the tests of the 32-bit Windows build, the product, under 32-bit Wine
# on qemu user-mode emulation. Slow: the first start of Wine takes minutes,
# later starts a minute or more each. Not part of scripts/test.sh; run it by
# hand, as root, on an x86-64 Debian machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  apt-get update -qq
fi
bash "$root/scripts/install-packages.sh" \
  cmake make g++-mingw-w64-i686 googletest binutils wine32:i386 qemu-user-static \
  locales

# The kernel runs no 32-bit ELF programs here: hand them to qemu.
mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc 2>/dev/null || true
if [ ! -e /proc/sys/fs/binfmt_misc/qemu-i386 ]; then
  printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F' \
    >/proc/sys/fs/binfmt_misc/register
fi

cmake -S "$root" -B "$root/build-win32" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" >/dev/null
cmake --build "$root/build-win32" --parallel "$jobs"

wine32="$root/build-win32/wine32-run.sh"
cat >"$wine32" <<'RUN'
#!/bin/sh
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX="${WINEPREFIX:-${TMPDIR:-/tmp}/vantoki-wine32}"
exec /usr/lib/wine/wine "$@"
RUN
chmod +x "$wine32"

cd "$root/build-win32"
# The programs run with a Japanese ANSI code page (932), as on a Japanese
# system: Wine takes it from the locale.
mkdir -p locales
localedef -i ja_JP -f UTF-8 locales/ja_JP.UTF-8
failed=0
for program in text_test stream_test headline_test plugin_test large_page_test; do
  echo "== $program.exe (32-bit, emulated)"
  LOCPATH=$PWD/locales LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 \
    "$wine32" "./$program.exe" || failed=1
done
echo "== vantoki-host.exe (32-bit, emulated)"
VANTOKI_EMULATOR="$wine32" sh "$root/host/host_test.sh" ./vantoki-host.exe "$root" ||
  failed=1
ctest -R dll_exports || failed=1
exit $failed
