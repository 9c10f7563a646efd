#!/bin/sh
# Builds the Debian package zt-reports_VERSION_ARCH.deb in OUT_DIR (default
# BUILD_DIR): the files of `make install` under /usr, with the shared
# libraries the programs need (linked, or loaded when a run needs them)
# declared as dependencies.
# Usage: sh tools/package.sh BUILD_DIR [OUT_DIR]   (called by `make package`)
set -e
build=${1:?usage: package.sh BUILD_DIR [OUT_DIR]}
out=${2:-$build}
root=$(cd "$(dirname "$0")/.." && pwd)
for tool in dpkg-deb dpkg-shlibdeps; do
  command -v $tool > /dev/null || { echo "package: $tool is missing (apt-get install dpkg-dev)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/root
sh "$root/tools/install.sh" "$build" "$stage" /usr > /dev/null
# Without the debugging information of the build.
if command -v strip > /dev/null; then strip --strip-unneeded "$stage"/usr/bin/*; fi
version=$("$stage/usr/bin/ztutil" --version | sed -n 's/.* \([0-9][0-9.]*\))$/\1/p')
arch=$(dpkg --print-architecture)

# dpkg-shlibdeps reads the package's name from a debian/control of its own.
mkdir -p "$work/src/debian"
printf 'Source: zt-reports\n\nPackage: zt-reports\nArchitecture: any\n' > "$work/src/debian/control"
depends=$(cd "$work/src" && dpkg-shlibdeps -O "$stage"/usr/bin/* 2> /dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "package: dpkg-shlibdeps found no dependencies" >&2; exit 1; }
# The programs load libpq (a firm on a database server) and cairo with
# fontconfig (PDF output) only when a run needs them, so no binary names
# them and dpkg-shlibdeps cannot see them.  The versions are the oldest
# whose symbols files list every function the programs look up
# (platform/recmgr/pq_library.h, print/render/cairo_library.h and
# fontconfig_library.h).
depends="$depends, libpq5 (>= 9.0~), libcairo2 (>= 1.15.8), libfontconfig1 (>= 2.12.6)"
# The PDF ports draw in DejaVu Sans Mono, which no library names.
depends="$depends, fonts-dejavu-core"

# The package's copyright and its changelog, as Debian asks of every package.
doc=$stage/usr/share/doc/zt-reports
install -m 0644 "$root/tools/debian/copyright" "$doc/copyright"
sed "s/@VERSION@/$version/" "$root/tools/debian/changelog" | gzip -9n > "$doc/changelog.gz"
chmod 0644 "$doc/changelog.gz"

mkdir -p "$stage/DEBIAN"
size=$(du -sk "$stage/usr" | cut -f1)
cat > "$stage/DEBIAN/control" <<END
Package: zt-reports
Version: $version
Architecture: $arch
Maintainer: Funeral home business office <office@funeral-home.example.org>
Installed-Size: $size
Depends: $depends
Section: misc
Priority: optional
Description: report programs for the business office of a funeral home firm
 Seven report programs (pnsales, pnmerch, pnservice, vestrasales, cashadv,
 srvincome, arcollect) that read a firm's keyed data files and print wide
 columnar reports on a printer port, the data utility ztutil, the help
 program helper and the report desk ztdesk, which serves the reports to
 the office's browsers with its own logins and rights (its systemd unit is
 installed, not enabled), with their manual pages and example definition
 files.
END
mkdir -p "$out"
deb=$out/zt-reports_${version}_$arch.deb
dpkg-deb --root-owner-group --build "$stage" "$deb" > /dev/null
echo "$deb"
