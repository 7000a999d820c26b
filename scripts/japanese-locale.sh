#!/bin/sh
# japanese-locale.sh COMMAND [ARGUMENT...]: runs COMMAND with the Japanese
# UTF-8 locale (ja_JP.UTF-8). Wine takes a Windows program's ANSI code page
# from the locale, so a program run this way under Wine has code page 932,
# as on a Japanese system, and reads Shift_JIS file names as Japanese.
# The locale is compiled once, with localedef (Debian's "locales" package),
# into VANTOKI_LOCALE_DIR (default: vantoki-locales in the temp folder).
set -eu
dir=${VANTOKI_LOCALE_DIR:-${TMPDIR:-/tmp}/vantoki-locales}
if [ ! -d "$dir/ja_JP.UTF-8" ]; then
  mkdir -p "$dir"
  # Made aside and moved into place, so that programs started side by side
  # never see half a locale.
  scratch=$(mktemp -d "$dir/.making.XXXXXX")
  localedef -i ja_JP -f UTF-8 "$scratch/ja_JP.UTF-8" >/dev/null 2>&1 || true
  mv -T "$scratch/ja_JP.UTF-8" "$dir/ja_JP.UTF-8" 2>/dev/null || true
  rm -rf "$scratch"
fi
if [ ! -d "$dir/ja_JP.UTF-8" ]; then
  echo "japanese-locale.sh: cannot make the ja_JP.UTF-8 locale in $dir" >&2
  exit 1
fi
LOCPATH=$dir LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 exec "$@"
