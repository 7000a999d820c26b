#!/bin/sh
# vantoki-host end to end: the sample page, both messages, the version,
# options, exit statuses, and plug-ins that cannot be used.
#   host_test.sh HOST SOURCE_DIR
# VANTOKI_EMULATOR, when set, is the program that runs the host (a Windows
# build under Wine), and the cases then speak Windows paths.
# VANTOKI_WRAPPER, when set, is a shell script that runs the host under a
# checker (valgrind), exiting with VANTOKI_WRAPPER_ERROR when it finds an
# error; any run that does so fails the test.
set -u
# Absolute paths: some cases run the host from another folder.
host=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source=$(cd "$2" && pwd)
wrapper_failures=0
run() {
  if [ -n "${VANTOKI_EMULATOR:-}" ]; then
    set -- "$VANTOKI_EMULATOR" "$host" "$@"
  else
    set -- "$host" "$@"
  fi
  if [ -n "${VANTOKI_WRAPPER:-}" ]; then set -- sh "$VANTOKI_WRAPPER" "$@"; fi
  "$@"
  rc=$?
  if [ -n "${VANTOKI_WRAPPER:-}" ] && [ "$rc" -eq "${VANTOKI_WRAPPER_ERROR:-99}" ]; then
    wrapper_failures=$((wrapper_failures + 1))
    echo "FAILED: the checker found errors running the host with: $*" >&2
  fi
  return $rc
}
# capture ARGS...: runs the host with its text output in $work/out (a
# Windows host writes CR LF line ends; only the text is compared) and its
# errors in $work/err; answers the host's exit status.
capture() {
  run "$@" >"$work/printed" 2>"$work/err"
  status=$?
  if [ -n "${VANTOKI_EMULATOR:-}" ]; then
    tr -d '\r' <"$work/printed" >"$work/out"
  else
    cp "$work/printed" "$work/out"
  fi
  return $status
}

failures=0
passes=0
check() {  # check NAME CONDITION...
  name=$1
  shift
  if "$@"; then
    passes=$((passes + 1))
  else
    failures=$((failures + 1))
    echo "FAILED: $name"
  fi
}

work=$(mktemp -d "${TMPDIR:-/tmp}/vantoki-host-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
sample=$source/examples/sample-news.html
expected=$source/examples/sample-news.expected.txt

# The sample page: its eight first headlines in UTF-8.
capture "$sample"
status=$?
check "sample exit status" [ "$status" -eq 0 ]
check "sample headlines" cmp -s "$expected" "$work/out"
check "sample says nothing on stderr" [ ! -s "$work/err" ]

# --raw: the plug-in's exact Shift_JIS bytes, CR LF line ends.
run --raw "$sample" >"$work/raw"
sed 's/$/\r/' "$expected" | iconv -f UTF-8 -t CP932 >"$work/raw.expected"
check "raw bytes" cmp -s "$work/raw.expected" "$work/raw"

# A page file that does not exist: the not-found message, status 1.
capture "$work/missing.html"
status=$?
check "missing page status" [ "$status" -eq 1 ]
check "missing page message" grep -q '^ダウンロードしたはずのファイルが見つからないにゅ．．．$' "$work/out"
check "missing page stderr" grep -q 'could not open the page file' "$work/err"

# A page without the news-start marker: the parse-failure message, status 2.
printf '<html><body>no news here</body></html>\r\n' >"$work/plain.html"
capture "$work/plain.html"
status=$?
check "no marker status" [ "$status" -eq 2 ]
check "no marker message" grep -q '^解析に失敗したみたい．．．$' "$work/out"
check "no marker contact line" grep -q '^→ .' "$work/out"
check "no marker stderr" grep -q 'found no headline' "$work/err"

# Several pages: one answer each under a heading; the worst status wins.
capture "$sample" "$work/plain.html"
status=$?
check "two pages status" [ "$status" -eq 2 ]
check "two pages headings" [ "$(grep -c '^==> .* <==$' "$work/out")" -eq 2 ]
check "two pages headlines" [ "$(grep -c '^■' "$work/out")" -eq 8 ]

# The settings file in the directory given to load. A Windows host gets a
# Windows path (the plug-in adds "\vantoki.dat"), also one that already
# ends in "\".
settings=$work/settings
mkdir "$settings"
if [ -n "${VANTOKI_EMULATOR:-}" ]; then
  native() { printf 'Z:%s' "$1" | tr / "\\\\"; }
  trail=\\
else
  native() { printf '%s' "$1"; }
  trail=/
fi
headlines() { grep -c '^■' "$work/out"; }
printf 'headlines=3\r\n' >"$settings/vantoki.dat"
capture --dir "$(native "$settings")" "$sample"
check "settings: 3 headlines" [ "$(headlines)" -eq 3 ]
head -n 3 "$expected" >"$work/first3"
check "settings: the first three" cmp -s "$work/first3" "$work/out"
capture --dir "$(native "$settings")$trail" "$sample"
check "settings: directory ending in a separator" cmp -s "$work/first3" "$work/out"
capture --dir "$(native "$work")" "$sample"
check "settings: none in the directory" [ "$(headlines)" -eq 8 ]
# The example settings file asks for 12; the sample page has 12 articles.
capture --dir "$(native "$source/examples")" "$sample"
check "settings: the example file" [ "$(headlines)" -eq 12 ]
head -n 8 "$work/out" >"$work/first8"
check "settings: the example's first eight" cmp -s "$expected" "$work/first8"

# A page path with Shift_JIS bytes, among them 0x5C trail bytes ("表" is
# 0x95 0x5C, "ソ" 0x83 0x5C) that must not be taken for separators. A POSIX
# host hands the bytes over as they are. Under Wine the program's ANSI code
# page comes from the locale: with a Japanese one (932), the UTF-8 name on
# disk reaches the host and the plug-in as Shift_JIS.
if [ -n "${VANTOKI_EMULATOR:-}" ]; then
  japanese=$(printf '\350\241\250\347\244\272\343\202\275\343\203\225\343\203\210')
  jprun() {
    VANTOKI_WINE_LOCALE=ja
    export VANTOKI_WINE_LOCALE
    capture "$@"
    set -- $?
    unset VANTOKI_WINE_LOCALE
    return "$1"
  }
else
  japanese=$(printf '\225\134\216\246\203\134\203\164\203\147')
  jprun() { capture "$@"; }
fi
mkdir "$work/$japanese"
cp "$sample" "$work/$japanese/$japanese.html"
printf 'headlines=2\r\n' >"$work/$japanese/vantoki.dat"
jprun "$(native "$work/$japanese/$japanese.html")"
status=$?
check "Shift_JIS page path status" [ "$status" -eq 0 ]
check "Shift_JIS page path headlines" cmp -s "$expected" "$work/out"
jprun --dir "$(native "$work/$japanese")" "$(native "$work/$japanese/$japanese.html")"
check "Shift_JIS settings directory" [ "$(headlines)" -eq 2 ]

# The versions: the host's own, then the plug-in's protocol answer.
capture --version
check "version" [ "$(sed -n 2p "$work/out")" = "HEADLINE/1.0" ]
check "host version" grep -q '^vantoki-host [0-9][0-9]*\.[0-9][0-9]*\.[0-9][0-9]*$' "$work/out"

# A plug-in that cannot be loaded, or that lacks the exports: status 3.
run --plugin "$work/no-such-plugin" "$sample" >/dev/null 2>"$work/err"
status=$?
check "missing plug-in status" [ "$status" -eq 3 ]
check "missing plug-in stderr" grep -q 'cannot load the plug-in' "$work/err"
# (A library of the system, by its full path: a bare name is a file in the
# current folder.)
if [ -n "${VANTOKI_EMULATOR:-}" ]; then
  other='C:\windows\system32\kernel32.dll'
else
  other=$(/sbin/ldconfig -p | awk '$1 == "libm.so.6" { print $NF; exit }')
fi
run --plugin "$other" "$sample" >/dev/null 2>"$work/err"
status=$?
check "plug-in without exports status" [ "$status" -eq 3 ]
check "plug-in without exports stderr" grep -q 'lacks the export' "$work/err"

# Usage.
run >/dev/null 2>&1
check "no page is a usage error" [ "$?" -eq 64 ]
run --frobnicate "$sample" >/dev/null 2>&1
check "unknown option is a usage error" [ "$?" -eq 64 ]
capture --help
check "help status" [ "$?" -eq 0 ]
check "help" grep -q '^usage: vantoki-host' "$work/out"

failures=$((failures + wrapper_failures))
echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
