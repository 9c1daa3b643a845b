#!/bin/sh
# The release files, from a native build and the DOS programs:
#   DIST_DIR/tolva-<version>-dos.zip      TOLVA.COM, TOLVACFG.COM, TOLVA.TXT (code page
#                                         437, CR LF) for DOS sysops
#   DIST_DIR/tolva_<version>_<arch>.deb   the programs, stripped, and the manual pages
# The version is the CMake project's, which it takes from services/version.h.
#   sh tools/dist.sh BUILD_DIR DOS_DIR DIST_DIR
set -eu
for tool in zip iconv gzip dpkg-deb readelf; do
    command -v "$tool" >/dev/null 2>&1 || { echo "dist: needs $tool, which is missing" >&2; exit 1; }
done
source=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
dos=$2
mkdir -p "$3"
out=$(cd "$3" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "dist: no project version in $build/CMakeCache.txt" >&2; exit 1; }
arch=$(dpkg --print-architecture 2>/dev/null || echo amd64)
work="$out/work"
rm -rf "$work"
mkdir -p "$work/dos" "$work/deb"

# The DOS archive.
cp "$dos/TOLVA.COM" "$dos/TOLVACFG.COM" "$work/dos/"
sed "s/@VERSION@/$version/" "$source/man/TOLVA.TXT" | iconv -f UTF-8 -t CP437 |
    sed 's/$/\r/' > "$work/dos/TOLVA.TXT"
zip_file="$out/tolva-$version-dos.zip"
rm -f "$zip_file"
(cd "$work/dos" && zip -q -X -D "$zip_file" TOLVA.COM TOLVACFG.COM TOLVA.TXT)

# The .deb: a staged install under /usr. The staging keeps the build's own
# install_manifest.txt (a make install's) as it was.
manifest="$build/install_manifest.txt"
[ -f "$manifest" ] && cp -p "$manifest" "$work/manifest"
DESTDIR="$work/deb" cmake --install "$build" --prefix /usr --strip >/dev/null
rm -f "$manifest"
[ -f "$work/manifest" ] && mv "$work/manifest" "$manifest"
gzip -9n "$work/deb/usr/share/man/man1/"*.1
# Dynamically linked programs need the C and C++ run-times.
depends=""
if readelf -d "$work/deb/usr/bin/tolva" | grep -q NEEDED; then
    depends="Depends: libc6, libstdc++6, libgcc-s1
"
fi
mkdir -p "$work/deb/DEBIAN"
cat > "$work/deb/DEBIAN/control" <<CONTROL
Package: tolva
Version: $version
Architecture: $arch
Maintainer: TOLVA developers <tolva@localhost>
Section: comm
Priority: optional
Installed-Size: $(du -sk "$work/deb/usr" | cut -f1)
${depends}Description: last-caller door for a single-node BBS
 tolva writes the last caller of a BBS node into the node display files
 QDNOD1.CLR and QDNOD1.BBS; tolvacfg stores the sysop's caller name;
 doscmd stands in for the DOS command interpreter. DOS drives are host
 directories named by DOS_DRIVE_<letter> entries of the environment.
CONTROL
deb_file="$out/tolva_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$work/deb" "$deb_file" >/dev/null
rm -rf "$work"
echo "$zip_file"
echo "$deb_file"
