#!/bin/sh
# Runs a 64-bit Windows program under Wine, quietly, in a Wine prefix of the
# project's own (WINEPREFIX, default: a folder in the system's temp folder).
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX="${WINEPREFIX:-${TMPDIR:-/tmp}/vantoki-wine64}"
exec /usr/lib/wine/wine64 "$@"
