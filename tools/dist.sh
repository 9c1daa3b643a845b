#!/bin/sh
# The release files, from a Release build and the DOS programs, the same bytes from every
# run on the same sources:
#   DIST_DIR/TOLVA<major><minor>.ZIP       for DOS sysops and BBS file areas: TOLVA.COM,
#                                           TOLVACFG.COM, TOLVA.TXT (with the licence),
#                                           FILE_ID.DIZ, WHATSNEW.TXT, the samples DOOR.SMP
#                                           and QDINIT.SMP; code page 437, CR LF
#   DIST_DIR/tolva_<version>_<arch>.deb     the programs, stripped, the manual pages and
#                                           /usr/share/doc/tolva (copyright, changelog.gz,
#                                           README.md.gz)
# Every file time is the date of the newest entry of man/changelog, or SOURCE_DATE_EPOCH
# when it is set. The version is the CMake project's, which it takes from
# services/version.h.
#   sh tools/dist.sh BUILD_DIR DOS_DIR DIST_DIR
set -eu
for tool in zip iconv gzip dpkg-deb readelf objcopy; do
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
changelog="$source/man/changelog"
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(date -d "$(sed -n 's/^ -- .*  //p' "$changelog" | head -n 1)" +%s)
fi
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C
umask 022
work="$out/work"
rm -rf "$work"
mkdir -p "$work/dos" "$work/deb"

# Text for DOS: the version put in, code page 437, CR LF.
dos_text() {  # source file, DOS file
    sed "s/@VERSION@/$version/" "$1" | iconv -f UTF-8 -t CP437 | sed 's/$/\r/' > "$2"
}

# Every file and directory under a tree at the release's time.
set_times() {  # directory
    find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# The changelog as a DOS text: one heading per release with its date, its entries below.
whatsnew() {
    awk '/^[a-z]/ { sub(/^[^ ]* \(/, ""); sub(/\).*/, ""); release = $0; next }
         /^ -- / { sub(/^ -- .*  /, ""); command = "date -u -d \"" $0 "\" +%Y-%m-%d"
                   command | getline day; close(command)
                   print "TOLVA " release " (" day ")"; print ""; print entries; entries = ""; next }
         /^  / { sub(/^  /, ""); entries = entries $0 "\n" }' "$changelog"
}

# ---- the DOS archive
cp "$dos/TOLVA.COM" "$dos/TOLVACFG.COM" "$work/dos/"
{ cat "$source/man/TOLVA.TXT"; printf '\n\nLicence\n-------\n'; cat "$source/LICENSE"; } > "$work/TOLVA.TXT"
dos_text "$work/TOLVA.TXT" "$work/dos/TOLVA.TXT"
dos_text "$source/man/FILE_ID.DIZ" "$work/dos/FILE_ID.DIZ"
whatsnew > "$work/WHATSNEW.TXT"
dos_text "$work/WHATSNEW.TXT" "$work/dos/WHATSNEW.TXT"
dos_text "$source/tools/demo/DOOR.SYS.txt" "$work/dos/DOOR.SMP"
dos_text "$source/man/QDINIT.BAT" "$work/dos/QDINIT.SMP"
chmod 644 "$work/dos/"*
set_times "$work/dos"
zip_file="$out/TOLVA$(echo "$version" | tr -d .).ZIP"
rm -f "$zip_file"
(cd "$work/dos" && zip -q -X -D "$zip_file" FILE_ID.DIZ TOLVA.TXT WHATSNEW.TXT TOLVA.COM \
    TOLVACFG.COM DOOR.SMP QDINIT.SMP)

# ---- the .deb: a staged install under /usr, and the package's documents
DESTDIR="$work/deb" cmake --install "$build" --prefix /usr --strip >/dev/null
gzip -9n "$work/deb/usr/share/man/man1/"*.1
for program in "$work/deb/usr/bin/"*; do objcopy --remove-section=.comment "$program"; done
doc="$work/deb/usr/share/doc/tolva"
mkdir -p "$doc"
{
    echo "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
    echo "Upstream-Name: tolva"
    echo
    echo "Files: *"
    echo "Copyright: 2026 the TOLVA developers"
    echo "License: Expat"
    sed -n '/^Permission/,$p' "$source/LICENSE" | sed -e 's/^$/./' -e 's/^/ /'
} > "$doc/copyright"
gzip -9nc "$changelog" > "$doc/changelog.gz"
sh "$source/tools/sysop_readme.sh" "$source/README.md" | gzip -9n > "$doc/README.md.gz"
# The deliberate static links, told to lintian.
if ! readelf -d "$work/deb/usr/bin/tolva" | grep -q NEEDED; then
    mkdir -p "$work/deb/usr/share/lintian/overrides"
    cp "$source/man/lintian-overrides" "$work/deb/usr/share/lintian/overrides/tolva"
fi
find "$work/deb" -type d -exec chmod 755 {} +
find "$work/deb/usr/share" -type f -exec chmod 644 {} +
# Dynamically linked programs need the C and C++ run-times.
depends=""
if readelf -d "$work/deb/usr/bin/tolva" | grep -q NEEDED; then
    depends="Depends: libc6, libstdc++6, libgcc-s1
"
fi
# Installed-Size as dpkg counts it: each file's size in KiB, rounded up, one per directory.
installed_size=$(find "$work/deb/usr" \( -type f -printf '%s\n' \) -o \( -type d -printf '1024\n' \) |
    awk '{ total += int(($1 + 1023) / 1024) } END { print total }')
mkdir -p "$work/deb/DEBIAN"
cat > "$work/deb/DEBIAN/control" <<CONTROL
Package: tolva
Version: $version
Architecture: $arch
Maintainer: TOLVA developers
Section: comm
Priority: optional
Installed-Size: $installed_size
${depends}Description: last-caller door for a DOS BBS, one node or many
 tolva writes the last caller of a BBS node into the node display files
 QDNOD1.CLR and QDNOD1.BBS; tolvacfg stores the sysop's caller name;
 doscmd stands in for the DOS command interpreter. DOS drives are host
 directories named by DOS_DRIVE_<letter> entries of the environment.
CONTROL
(cd "$work/deb" && find usr -type f | sort | xargs md5sum) > "$work/deb/DEBIAN/md5sums"
chmod 644 "$work/deb/DEBIAN/control" "$work/deb/DEBIAN/md5sums"
set_times "$work/deb"
deb_file="$out/tolva_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$work/deb" "$deb_file" >/dev/null
rm -rf "$work"
echo "$zip_file"
echo "$deb_file"
