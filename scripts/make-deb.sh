#!/usr/bin/env bash
# Makes the Debian package of a native release build and prints its path
# (scripts/release.sh --deb calls it):
#   bash scripts/make-deb.sh BUILD VERSION CONTACT OUT_DIR
# writes OUT_DIR/vantoki_VERSION_ARCH.deb, holding what
# `cmake --install --prefix /usr --strip` puts in place (the host in
# /usr/bin, the plug-in in /usr/lib/vantoki, the manual page, the bash
# completion, the examples in /usr/share/doc/vantoki/examples), the README
# in /usr/share/doc/vantoki, the system-wide settings file and list of
# pages in /etc/vantoki (conffiles), the systemd units of scripts/release/
# systemd (a service and a timer for the system and for a user, none
# enabled), and what Debian asks of a package: the manual page and the
# README gzipped, the copyright file and a changelog. The dependencies are those of the libraries the programs
# link (dpkg-shlibdeps). Every time stamp is SOURCE_DATE_EPOCH's when it is
# set (the commit's, from release.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
version=$2
contact=$3
out=$(cd "$4" && pwd)
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}
arch=$(dpkg --print-architecture)
package=$out/vantoki_${version}_$arch.deb

# The package's tree stands where dpkg-shlibdeps expects a package's
# files: debian/PACKAGE, holding DEBIAN/, beside a debian/control.
work=$build/deb
stage=$work/debian/vantoki
rm -rf "$work"
mkdir -p "$stage/DEBIAN"
printf 'Source: vantoki\n\nPackage: vantoki\nArchitecture: any\n' \
  >"$work/debian/control"
DESTDIR=$stage cmake --install "$build" --prefix /usr --strip >/dev/null
doc=$stage/usr/share/doc/vantoki
gzip -9n "$stage/usr/share/man/man1/vantoki-host.1"
gzip -9n <"$root/README.md" >"$doc/README.md.gz"

# The settings every user's run reads when neither --dir nor the user's
# settings folder has one: the release's file, as the zip ships it (there
# in Shift_JIS with CR LF), which keeps the built-in count and so changes
# nothing until the administrator edits it; and the pages the system's
# units follow: the administrator's files.
mkdir -p "$stage/etc/vantoki"
cp "$root/scripts/release/vantoki.dat" "$stage/etc/vantoki/vantoki.dat"
cp "$root/scripts/release/pages.txt" "$stage/etc/vantoki/pages.txt"
printf '/etc/vantoki/pages.txt\n/etc/vantoki/vantoki.dat\n' \
  >"$stage/DEBIAN/conffiles"
for kind in system user; do
  mkdir -p "$stage/usr/lib/systemd/$kind"
  cp "$root/scripts/release/systemd/$kind/vantoki.service" \
    "$root/scripts/release/systemd/$kind/vantoki.timer" \
    "$stage/usr/lib/systemd/$kind/"
done

# The licence in Debian's machine-readable form: the MIT licence's text is
# the one Debian calls Expat.
{
  echo "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
  echo "Upstream-Name: vantoki"
  echo "Upstream-Contact: $contact"
  echo
  echo "Files: *"
  echo "Copyright: $(sed -n 's/^Copyright (c) //p' "$root/LICENSE")"
  echo "License: Expat"
  sed -e '1,/^Copyright/d' "$root/LICENSE" | sed -e '1{/^$/d}' \
    -e 's/^$/./' -e 's/^/ /'
} >"$doc/copyright"

# A native package's changelog: this version, on the commit's day.
{
  echo "vantoki ($version) unstable; urgency=medium"
  echo
  echo "  * Release $version."
  echo
  echo " -- vantoki developers <$contact>  $(date -u -R -d "@$epoch")"
} | gzip -9n >"$doc/changelog.gz"

# Permissions as Debian wants them: programs 0755, everything else 0644
# (the plug-in is loaded, never run).
find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f -exec chmod 0644 {} +
chmod 0755 "$stage/usr/bin/vantoki-host"

depends=$(cd "$work" && dpkg-shlibdeps -O \
  debian/vantoki/usr/bin/vantoki-host debian/vantoki/usr/lib/vantoki/vantoki.so |
  sed -n 's/^shlibs:Depends=//p')

(cd "$stage" && find usr -type f | LC_ALL=C sort | xargs md5sum) \
  >"$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/md5sums" "$stage/DEBIAN/conffiles"
size=$(du -s -k --apparent-size "$stage/usr" "$stage/etc" |
  awk '{ sum += $1 } END { print sum }')
cat >"$stage/DEBIAN/control" <<EOF
Package: vantoki
Version: $version
Architecture: $arch
Maintainer: vantoki developers <$contact>
Installed-Size: $size
Depends: $depends
Suggests: bash-completion
Section: utils
Priority: optional
Description: headlines of Japanese news pages, as text, JSON or an Atom feed
 vantoki-host shows the headlines of Japanese news pages (Shift_JIS HTML):
 page files, http and https URLs, and standard input, once or round after
 round with only the new headlines shown. It drives the vantoki headline
 plug-in, which takes each article header of a page, cleans it to one line
 of at most 80 bytes and answers one bulleted line per headline.
 .
 With a state file it remembers across runs which headlines it has seen,
 asks again only for what changed, and writes an Atom feed of the pages
 for a feed reader or a web server. A systemd service and timer (for the
 system, or for a user), disabled until enabled, follow the pages listed
 in /etc/vantoki/pages.txt every 15 minutes.
EOF
chmod 0644 "$stage/DEBIAN/control"
find "$stage" -exec touch -h -d "@$epoch" {} +

dpkg-deb --root-owner-group -Zxz --build "$stage" "$package.part" >/dev/null
mv "$package.part" "$package"
echo "$package"
