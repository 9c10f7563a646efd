#!/bin/sh
# Installs the package: the programs of the build's list
# (BUILD_DIR/programs.list: the seven report programs, ztutil, helper and
# the report desk ztdesk) into PREFIX/bin (stripped of the build's debugging
# information), their manual pages into PREFIX/share/man, the desk's
# systemd unit (not enabled) into PREFIX/lib/systemd/system, and the demo's
# report definition files as examples into PREFIX/share/doc/zt-reports/examples.
# DESTDIR (may be empty) is put in front of every path, for staging.
# Usage: sh tools/install.sh BUILD_DIR DESTDIR PREFIX   (called by `make install`)
set -e
build=${1:?usage: install.sh BUILD_DIR DESTDIR PREFIX}
destdir=$2
prefix=${3:?usage: install.sh BUILD_DIR DESTDIR PREFIX}
root=$(cd "$(dirname "$0")/.." && pwd)
[ -r "$build/programs.list" ] || { echo "install: $build/programs.list is missing; run make build first" >&2; exit 1; }
programs=$(cat "$build/programs.list")

for p in $programs; do
  [ -x "$build/bin/$p" ] || { echo "install: $build/bin/$p is missing; run make build first" >&2; exit 1; }
done
# "ztutil (funeral home office reports 1.0.0)" gives 1.0.0.
version=$("$build/bin/ztutil" --version | sed -n 's/.* \([0-9][0-9.]*\))$/\1/p')
[ -n "$version" ] || { echo "install: no version from $build/bin/ztutil --version" >&2; exit 1; }

bindir=$destdir$prefix/bin
mandir=$destdir$prefix/share/man
docdir=$destdir$prefix/share/doc/zt-reports
unitdir=$destdir$prefix/lib/systemd/system
install -d "$bindir" "$mandir/man1" "$mandir/man5" "$docdir/examples" "$unitdir"
for p in $programs; do
  install -m 0755 "$build/bin/$p" "$bindir/$p"
  strip --strip-unneeded "$bindir/$p"
done
sed "s|/usr/bin/ztdesk|$prefix/bin/ztdesk|" "$root/desk/ztdesk.service" > "$unitdir/ztdesk.service"
chmod 0644 "$unitdir/ztdesk.service"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sh "$root/tools/man_pages.sh" "$work/man" "$version" "$build"
sed "s/@VERSION@/$version/" "$root/desk/ztdesk.1" > "$work/man/man1/ztdesk.1"
for page in "$work"/man/man1/*.1 "$work"/man/man5/*.5; do
  section=${page##*.}
  gzip -9n < "$page" > "$mandir/man$section/$(basename "$page").gz"
  chmod 0644 "$mandir/man$section/$(basename "$page").gz"
done

# The definition files an empty installation starts from.
"$build/bin/ztutil" setup "$work/setup" > /dev/null
for f in "$work"/setup/*.DAT "$work"/setup/*.HST; do
  install -m 0644 "$f" "$docdir/examples/"
done
install -m 0644 "$root/README.md" "$docdir/README.md"
echo "installed zt-reports $version under $destdir$prefix"
