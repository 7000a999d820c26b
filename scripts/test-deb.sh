#!/usr/bin/env bash
# Checks the Debian package from scripts/release.sh --deb, and installs it
# into a scratch root (dpkg --root), where it is used as installed:
#   bash scripts/test-deb.sh DEB
# its files and nothing more; its dependencies, from the libraries the
# programs link; its description names the feed and the memory across
# runs; no error or warning from lintian; after dpkg --root -i, vantoki-host
# found on PATH shows the installed sample's headlines from the installed
# plug-in with the installed settings, which keep the built-in count, and
# reads the system's settings from /etc/vantoki; man finds its manual page,
# bash its completion; the README is the source's, the files in
# /etc/vantoki are conffiles, the settings the release's (the zip's), the
# systemd units pass systemd-analyze verify (when systemd is installed);
# dpkg -r leaves no file behind but the conffiles, which dpkg -P removes.
# Prints a line per check. No run reads the machine's own settings: each
# names its folder with --dir (the scratch root's /etc/vantoki, or an empty
# one), and the user's is an empty folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
deb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
bash "$root/scripts/install-packages.sh" dpkg lintian man-db systemd >&2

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
./etc/vantoki/pages.txt
./etc/vantoki/vantoki.dat
./usr/bin/vantoki-host
./usr/lib/systemd/system/vantoki.service
./usr/lib/systemd/system/vantoki.timer
./usr/lib/systemd/user/vantoki.service
./usr/lib/systemd/user/vantoki.timer
./usr/lib/vantoki/vantoki.so
./usr/share/bash-completion/completions/vantoki-host
./usr/share/doc/vantoki/README.md.gz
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
check "it suggests bash-completion" \
  [ "$(dpkg-deb -f "$deb" Suggests)" = bash-completion ]
dpkg-deb -f "$deb" Description >"$work/description"
check "its description names the Atom feed and the memory across runs" \
  grep -qz 'Atom feed.*remembers across runs' "$work/description"
# lintian warns about running as root, on stderr; its findings are on
# stdout, a line each. Its own temporary files, which it may leave, stay
# in the scratch folder.
TMPDIR=$work lintian --tag-display-limit 0 "$deb" >"$work/lintian" \
  2>"$work/lintian.err" || true
lacks() { ! grep -q "$@"; }  # lacks GREP_ARGUMENTS...
check "lintian finds no error" lacks '^E:' "$work/lintian"
check "lintian finds no warning" lacks '^W:' "$work/lintian"
sed 's/^/  lintian: /' "$work/lintian"

# verify ROOT UNIT...: systemd-analyze verify of the units of ROOT's
# /usr/lib/systemd/system, with the system's own targets beside them and
# the manual page the units name looked up in ROOT.
verify() {
  local verify_root=$1
  shift
  cp /usr/lib/systemd/system/*.target "$verify_root/usr/lib/systemd/system/"
  MANPATH=$verify_root/usr/share/man \
    systemd-analyze verify --root="$verify_root" "$@"
}

# check_units: the system's units as installed, and the user's, which
# systemd-analyze checks in no root but the running user's, as system units
# in a root of their own: each with the installed host and manual page.
check_units() {
  if ! command -v systemd-analyze >/dev/null; then
    echo "(systemd-analyze is not installed: the units are not verified)"
    return
  fi
  local kind
  for kind in system user; do
    mkdir -p "$work/$kind/usr/bin" "$work/$kind/usr/share/man/man1" \
      "$work/$kind/usr/lib/systemd/system"
    cp "$scratch/usr/bin/vantoki-host" "$work/$kind/usr/bin/"
    cp "$scratch/usr/share/man/man1/vantoki-host.1.gz" \
      "$work/$kind/usr/share/man/man1/"
    cp "$scratch/usr/lib/systemd/$kind/vantoki.service" \
      "$scratch/usr/lib/systemd/$kind/vantoki.timer" \
      "$work/$kind/usr/lib/systemd/system/"
    check "systemd-analyze verify: the $kind units" \
      verify "$work/$kind" vantoki.service vantoki.timer
  done
  check "no unit is enabled" [ ! -e "$scratch/etc/systemd" ]
}

# A scratch root that dpkg installs into as into a system of its own. The
# system's libraries are not registered there: their dependencies are
# forced.
scratch=$work/root
mkdir -p "$scratch/var/lib/dpkg/info" "$scratch/var/lib/dpkg/updates"
touch "$scratch/var/lib/dpkg/status"
dpkg --root="$scratch" --force-depends -i "$deb" >"$work/dpkg" 2>&1
check "dpkg --root -i installs it" grep -q 'Setting up vantoki' "$work/dpkg"
mkdir "$work/config" "$work/empty"
(
  export PATH="$scratch/usr/bin:$PATH" XDG_CONFIG_HOME=$work/config
  cd "$work"
  vantoki-host --dir "$scratch/etc/vantoki" \
    "$scratch/usr/share/doc/vantoki/examples/sample-news.html" \
    >"$work/out" 2>"$work/err" || true
  vantoki-host --dir "$scratch/etc/vantoki" --settings >"$work/settings" \
    2>&1 || true
  vantoki-host --dir "$work/empty" --settings >"$work/built-in" 2>&1 || true
  vantoki-host --help >"$work/help" 2>&1 || true
  MANPAGER=cat MANWIDTH=80 man -M "$scratch/usr/share/man" vantoki-host \
    >"$work/man" 2>"$work/man.err" || true
  bash -c '. "$1" && complete -p vantoki-host' sh \
    "$scratch/usr/share/bash-completion/completions/vantoki-host" \
    >"$work/complete" 2>&1 || true
)
check "vantoki-host on PATH, with /etc/vantoki's settings, shows the \
installed sample's headlines" \
  cmp -s "$root/examples/sample-news.expected.txt" "$work/out"
check "and says nothing on stderr" [ ! -s "$work/err" ]
# The headlines shown came from the plug-in in /usr/lib/vantoki: none
# stands beside the host.
from_lib() { [ ! -e "$scratch/usr/bin/vantoki.so" ] && [ -s "$work/out" ]; }
check "it loads the plug-in from /usr/lib/vantoki" from_lib
# count FILE: the headline count that a --settings report gives.
count() { sed -n 's/^headlines: \([0-9]*\) .*/\1/p' "$1"; }
built_in=$(count "$work/built-in")
same_count() { [ -n "$built_in" ] && [ "$(count "$work/settings")" = "$built_in" ]; }
check "the settings in /etc/vantoki keep the built-in count ($built_in)" \
  same_count
check "it reads the system's settings from /etc/vantoki" \
  grep -q "settings folder and /etc/vantoki that holds one" \
  <(tr -s ' \n' '  ' <"$work/help")
check "man finds its manual page" \
  grep -q 'show the headlines of Japanese' "$work/man"
check "bash completes its options" \
  grep -q '_vantoki_host vantoki-host$' "$work/complete"
check "the README is the source's" \
  cmp -s "$root/README.md" <(zcat "$scratch/usr/share/doc/vantoki/README.md.gz")
check "the settings in /etc/vantoki are the release's, as the zip's" \
  cmp -s "$root/scripts/release/vantoki.dat" "$scratch/etc/vantoki/vantoki.dat"
dpkg-query --admindir="$scratch/var/lib/dpkg" -W -f='${Conffiles}\n' \
  vantoki | awk 'NF { print $1 }' >"$work/conffiles"
check "/etc/vantoki/pages.txt and vantoki.dat are conffiles" \
  cmp -s "$work/conffiles" <(printf '%s\n' /etc/vantoki/pages.txt \
    /etc/vantoki/vantoki.dat)
check_units
dpkg --root="$scratch" -r vantoki >/dev/null 2>&1
find "$scratch" -mindepth 1 -path "$scratch/var" -prune -o -type f -print |
  sort >"$work/left"
check "dpkg -r leaves the conffiles alone" cmp -s "$work/left" \
  <(printf '%s\n' "$scratch/etc/vantoki/pages.txt" \
    "$scratch/etc/vantoki/vantoki.dat" | sort)
dpkg --root="$scratch" -P vantoki >/dev/null 2>&1
find "$scratch" -mindepth 1 -path "$scratch/var" -prune -o -type f -print \
  >"$work/left"
check "dpkg -P leaves no file behind" [ ! -s "$work/left" ]

[ "$failures" -eq 0 ]
