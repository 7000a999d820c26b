#!/bin/sh
# cmake --install --strip of a build into an empty folder: the host in bin/,
# the plug-in in lib/vantoki/, the manual page in share/man/man1/, the bash
# completion in share/bash-completion/completions/, the example settings
# file and the sample page in share/doc/vantoki/examples/. The installed
# host is stripped, finds the installed plug-in and shows the installed
# sample's headlines; the manual page renders without a warning. A plain
# configure of the source builds the product alone, no test program, with
# /etc/vantoki as the system's settings folder; the tests' tree has one
# inside itself.
#   install_test.sh BUILD_DIR SOURCE_DIR
set -eu
build=$1
source=$2
prefix=$(mktemp -d "${TMPDIR:-/tmp}/vantoki-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
# The user's own settings folder stays out of it.
mkdir "$prefix/config"
XDG_CONFIG_HOME=$prefix/config
export XDG_CONFIG_HOME

cmake --install "$build" --prefix "$prefix/usr" --strip >/dev/null
failures=0
lacks() { ! grep -q "$@"; }  # lacks GREP_ARGUMENTS...
check() {  # check NAME CONDITION...
  name=$1
  shift
  if "$@"; then echo "ok: $name"; else echo "FAILED: $name"; failures=$((failures + 1)); fi
}
(cd "$prefix/usr" && find . -type f | sort) >"$prefix/files"
printf '%s\n' ./bin/vantoki-host ./lib/vantoki/vantoki.so \
  ./share/bash-completion/completions/vantoki-host \
  ./share/doc/vantoki/examples/sample-news.html \
  ./share/doc/vantoki/examples/vantoki.dat \
  ./share/man/man1/vantoki-host.1 >"$prefix/expected"
check "the installed files, and nothing more" \
  cmp -s "$prefix/expected" "$prefix/files"
usr=$prefix/usr
for program in bin/vantoki-host lib/vantoki/vantoki.so; do
  readelf -S "$usr/$program" >"$prefix/sections"
  check "$program is stripped" \
    lacks -e '\.symtab' -e '\.debug_' "$prefix/sections"
done

"$usr/bin/vantoki-host" "$usr/share/doc/vantoki/examples/sample-news.html" \
  >"$prefix/out" 2>"$prefix/err" || true
check "the installed host shows the sample's headlines" \
  cmp -s "$source/examples/sample-news.expected.txt" "$prefix/out"
check "and says nothing on stderr" [ ! -s "$prefix/err" ]
"$usr/bin/vantoki-host" --settings >"$prefix/out" 2>&1 || true
check "the installed host finds the plug-in in lib/vantoki/" \
  grep -qx "settings file: $usr/lib/vantoki/vantoki.dat" "$prefix/out"
"$usr/bin/vantoki-host" --bash-completion >"$prefix/completion" || true
check "the installed completion is the host's own" \
  cmp -s "$prefix/completion" "$usr/share/bash-completion/completions/vantoki-host"

manual=$usr/share/man/man1/vantoki-host.1
groff -man -ww -z -Tutf8 "$manual" 2>"$prefix/groff"
check "groff -man -ww -Tutf8 finds nothing to warn about" [ ! -s "$prefix/groff" ]
MANPAGER=cat MANWIDTH=80 man -l "$manual" >"$prefix/man" 2>"$prefix/man.err"
check "man -l shows the page" grep -q 'show the headlines of Japanese' \
  "$prefix/man"
check "man -l warns about nothing" [ ! -s "$prefix/man.err" ]

# A plain configure: the product, and no test program to compile.
cmake -S "$source" -B "$prefix/plain" >/dev/null
cmake --build "$prefix/plain" --target help >"$prefix/targets"
check "a plain configure builds the host and the plug-in" \
  grep -q -e '\.\.\. vantoki-host$' "$prefix/targets"
check "and no test program" lacks -e '_test$' -e 'gtest' "$prefix/targets"
check "a plain configure is a release build" \
  grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$prefix/plain/CMakeCache.txt"
# The tests' tree names a system settings folder of its own (no test reads
# the machine's); what ships reads /etc/vantoki.
check "whose host reads the system's settings from /etc/vantoki" \
  grep -qxF '#define VANTOKI_SYSTEM_SETTINGS_FOLDER "/etc/vantoki"' \
  "$prefix/plain/generated/install_layout.h"
check "a tree with the tests names a system settings folder inside itself" \
  grep -qxF "#define VANTOKI_SYSTEM_SETTINGS_FOLDER \"$build/test-etc/vantoki\"" \
  "$build/generated/install_layout.h"

[ "$failures" -eq 0 ]
