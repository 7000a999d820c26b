#!/bin/sh
# cmake --install of a build into an empty folder: the host in bin/ with
# the plug-in beside it, the example settings file and the sample page in
# share/vantoki/, the manual page in share/man/man1/. The installed host
# shows the installed sample's headlines, and the manual page renders
# without a warning.
#   install_test.sh BUILD_DIR SOURCE_DIR
set -eu
build=$1
source=$2
prefix=$(mktemp -d "${TMPDIR:-/tmp}/vantoki-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
failures=0
check() {  # check NAME CONDITION...
  name=$1
  shift
  if "$@"; then echo "ok: $name"; else echo "FAILED: $name"; failures=$((failures + 1)); fi
}
for file in bin/vantoki-host bin/vantoki.so share/vantoki/vantoki.dat \
    share/vantoki/sample-news.html share/man/man1/vantoki-host.1; do
  check "installed $file" [ -f "$prefix/$file" ]
done

"$prefix/bin/vantoki-host" "$prefix/share/vantoki/sample-news.html" \
  >"$prefix/out" 2>"$prefix/err" || true
check "the installed host shows the sample's headlines" \
  cmp -s "$source/examples/sample-news.expected.txt" "$prefix/out"
check "and says nothing on stderr" [ ! -s "$prefix/err" ]

manual=$prefix/share/man/man1/vantoki-host.1
groff -man -ww -z "$manual" 2>"$prefix/groff"
check "groff -man -ww finds nothing to warn about" [ ! -s "$prefix/groff" ]
MANPAGER=cat MANWIDTH=80 man -l "$manual" >"$prefix/man" 2>"$prefix/man.err"
check "man -l shows the page" grep -q 'show the headlines of Japanese' \
  "$prefix/man"
check "man -l warns about nothing" [ ! -s "$prefix/man.err" ]

[ "$failures" -eq 0 ]
