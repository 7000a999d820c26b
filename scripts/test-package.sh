#!/usr/bin/env bash
# Unpacks a Windows release package alone into an empty folder and runs its
# vantoki-host.exe under Wine (scripts/wine-run.sh), to show that the
# package is self-contained and works as shipped:
#   bash scripts/test-package.sh ZIP
# the zip's one folder is named as the zip (vantoki-VERSION-win64), and
# the host shows the sample page's headlines (the package's own, run in its
# folder as README.txt shows, and the source's), the not-found message for a
# missing page, the versions, and the example settings file changes
# nothing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
package=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")

work=$(mktemp -d "${TMPDIR:-/tmp}/vantoki-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/unpacked" "$work/empty"
(cd "$work/unpacked" && unzip -q "$package")
folder=$(basename "$package" .zip)
host=$work/unpacked/$folder/vantoki-host.exe
if [ "$(ls -A "$work/unpacked")" != "$folder" ] || [ ! -f "$host" ]; then
  echo "FAILED: $package does not unpack into $folder/"
  exit 1
fi
echo "ok: the package unpacks into $folder/"

failures=0
check() {  # check NAME CONDITION...
  local name=$1
  shift
  if "$@"; then echo "ok: $name"; else echo "FAILED: $name"; failures=$((failures + 1)); fi
}
# run ARGS...: the host from another folder, its output without CR.
run() {
  set +e
  (cd "$work" && "$root/scripts/wine-run.sh" "$host" "$@") </dev/null \
    >"$work/out.raw" 2>"$work/err"
  status=$?
  set -e
  tr -d '\r' <"$work/out.raw" >"$work/out"
}

set +e
(cd "$work/unpacked/$folder" &&
  "$root/scripts/wine-run.sh" ./vantoki-host.exe sample-news.html) \
  </dev/null 2>"$work/err" | tr -d '\r' >"$work/out"
set -e
check "the package's sample page, in its folder: its headlines" \
  cmp -s "$root/examples/sample-news.expected.txt" "$work/out"

run "$root/examples/sample-news.html"
check "the sample page: status 0" [ "$status" -eq 0 ]
check "the sample page: its headlines" \
  cmp -s "$root/examples/sample-news.expected.txt" "$work/out"
cp "$work/out" "$work/with-settings"
run --dir "Z:$(printf '%s' "$work/empty" | tr / "\\\\")" \
  "$root/examples/sample-news.html"
check "the example vantoki.dat changes nothing" \
  cmp -s "$work/with-settings" "$work/out"

run "$work/missing.html"
check "a missing page: status 1" [ "$status" -eq 1 ]
check "a missing page: the not-found message" \
  grep -q '^ダウンロードしたはずのファイルが見つからないにゅ．．．$' "$work/out"

run --version
check "--version" [ "$(sed -n 2p "$work/out")" = "HEADLINE/1.0" ]
check "--version names the host's version" grep -q '^vantoki-host ' "$work/out"

[ "$failures" -eq 0 ]
