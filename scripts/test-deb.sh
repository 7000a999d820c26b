#!/usr/bin/env bash
# Checks the Debian package from scripts/release.sh --deb, and installs it
# into a scratch root (dpkg --root), where it is used as installed:
#   bash scripts/test-deb.sh DEB
# its files and nothing more; its dependencies, from the libraries the
# programs link; no error from lintian; after dpkg --root -i, vantoki-host
# found on PATH shows the installed sample's headlines from the installed
# plug-in, man finds its manual page, bash its completion; dpkg -r leaves
# no file behind. Prints a line per check.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
deb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
bash "$root/scripts/install-packages.sh" dpkg lintian man-db >&2

work=$(mktemp -d "${TMPDIR:-/tmp}/vantoki-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check NAME CONDITION...
  local name=$1
  shift
  if "$@"; then echo "ok: $name"; else echo "FAILED: $name"; failures=$((failures + 1)); fi
}

dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $NF }' | sort >"$work/files"
cat >"$work/expected" <<'EOF'
./usr/bin/vantoki-host
./usr/lib/vantoki/vantoki.so
./usr/share/bash-completion/completions/vantoki-host
./usr/share/doc/vantoki/changelog.gz
./usr/share/doc/vantoki/copyright
./usr/share/doc/vantoki/examples/sample-news.html
./usr/share/doc/vantoki/examples/vantoki.dat
./usr/share/man/man1/vantoki-host.1.gz
EOF
check "the package holds its files and nothing more" \
  cmp -s "$work/expected" "$work/files"
depends=$(dpkg-deb -f "$deb" Depends)
# dpkg-shlibdeps's: a version of each library that the programs link.
linked() { [[ $depends == *"libc6 (>= "* && $depends == *"libcurl4 (>= "* ]]; }
check "it depends on the libraries the programs link: $depends" linked
# lintian warns about running as root, on stderr; its findings are on
# stdout, a line each. Its own temporary files, which it may leave, stay
# in the scratch folder.
TMPDIR=$work lintian --tag-display-limit 0 "$deb" >"$work/lintian" \
  2>"$work/lintian.err" || true
lacks() { ! grep -q "$@"; }  # lacks GREP_ARGUMENTS...
check "lintian finds no error" lacks '^E:' "$work/lintian"
sed 's/^/  lintian: /' "$work/lintian"

# A scratch root that dpkg installs into as into a system of its own. The
# system's libraries are not registered there: their dependencies are
# forced.
scratch=$work/root
mkdir -p "$scratch/var/lib/dpkg/info" "$scratch/var/lib/dpkg/updates"
touch "$scratch/var/lib/dpkg/status"
dpkg --root="$scratch" --force-depends -i "$deb" >"$work/dpkg" 2>&1
check "dpkg --root -i installs it" grep -q 'Setting up vantoki' "$work/dpkg"
mkdir "$work/config"
(
  export PATH="$scratch/usr/bin:$PATH" XDG_CONFIG_HOME=$work/config
  cd "$work"
  vantoki-host "$scratch/usr/share/doc/vantoki/examples/sample-news.html" \
    >"$work/out" 2>"$work/err" || true
  vantoki-host --settings >"$work/settings" 2>&1 || true
  MANPAGER=cat MANWIDTH=80 man -M "$scratch/usr/share/man" vantoki-host \
    >"$work/man" 2>"$work/man.err" || true
  bash -c '. "$1" && complete -p vantoki-host' sh \
    "$scratch/usr/share/bash-completion/completions/vantoki-host" \
    >"$work/complete" 2>&1 || true
)
check "vantoki-host on PATH shows the installed sample's headlines" \
  cmp -s "$root/examples/sample-news.expected.txt" "$work/out"
check "and says nothing on stderr" [ ! -s "$work/err" ]
check "it loads the plug-in from /usr/lib/vantoki" \
  grep -qx "settings file: $scratch/usr/lib/vantoki/vantoki.dat" \
  "$work/settings"
check "man finds its manual page" \
  grep -q 'show the headlines of Japanese' "$work/man"
check "bash completes its options" \
  grep -q '_vantoki_host vantoki-host$' "$work/complete"
dpkg --root="$scratch" -r vantoki >/dev/null 2>&1
find "$scratch" -mindepth 1 -path "$scratch/var" -prune -o -type f -print \
  >"$work/left"
check "dpkg -r leaves no file behind" [ ! -s "$work/left" ]

[ "$failures" -eq 0 ]
