#!/bin/sh
# wine-run.sh PROGRAM [ARGUMENT...]: runs a Windows program under Wine,
# quietly, in a Wine prefix of the project's own: wine64 for a 64-bit
# program, the 32-bit wine for a 32-bit one (which needs wine32 and, on an
# x86-64 machine, qemu: see scripts/test-win32-emulated.sh).
#   WINEPREFIX            the prefix (default: vantoki-wine64 or
#                         vantoki-wine32 in the temp folder)
#   VANTOKI_WINE_LOCALE   "ja": run with the Japanese code page 932
# wine-run.sh --prefix PROGRAM: prints the prefix that PROGRAM would run in.
set -eu
print_prefix=
if [ "$1" = --prefix ]; then
  print_prefix=1
  shift
fi
program=$1

# The machine field of the PE header: 0x14c is 32-bit x86.
machine=
if [ -f "$program" ]; then
  header=$(od -An -tu4 -j60 -N4 "$program" 2>/dev/null | tr -d ' ')
  if [ -n "$header" ]; then
    machine=$(od -An -tx2 -j$((header + 4)) -N2 "$program" | tr -d ' ')
  fi
fi
if [ "$machine" = 014c ]; then
  wine=/usr/lib/wine/wine
  kind=wine32
else
  wine=/usr/lib/wine/wine64
  kind=wine64
fi

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX="${WINEPREFIX:-${TMPDIR:-/tmp}/vantoki-$kind}"
if [ -n "$print_prefix" ]; then
  echo "$WINEPREFIX"
  exit 0
fi
if [ "${VANTOKI_WINE_LOCALE:-}" = ja ]; then
  exec "$(dirname "$0")/japanese-locale.sh" "$wine" "$@"
fi
exec "$wine" "$@"
