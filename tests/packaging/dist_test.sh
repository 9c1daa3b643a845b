#!/bin/sh
# make dist (tools/dist.sh) on this build and its DOS programs:
#   contents  two runs give the same bytes; the DOS archive TOLVA<version>.ZIP holds
#             exactly its files under 8.3 names, in code page 437 with CR LF: FILE_ID.DIZ
#             (at most 10 lines of 45 columns), TOLVA.TXT (man/TOLVA.TXT and the licence),
#             WHATSNEW.TXT (man/changelog), the samples; the .deb holds the stripped
#             programs, the manual pages and the package's documents, and lintian finds
#             nothing but the tags the README explains
#   version   tolva --version, run from the unpacked .deb, ends with 0 and its first
#             line is "tolva" and the project's version
#   sh dist_test.sh SOURCE_DIR BUILD_DIR contents|version
set -eu
source=$1
build=$2
mode=$3
. "$(dirname "$0")/checks.sh"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "FAIL: no project version in the build" >&2; exit 1; }

# The DOS programs, built once for every test of this build (as the DOSBox tests do).
flock "$build/dos-build.lock" env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL \
    make -s -C "$source" dos BUILD="$build" >"$work/dos.log" 2>&1 ||
    { cat "$work/dos.log" >&2; echo "FAIL: make dos" >&2; exit 1; }

dist() {  # output directory
    sh "$source/tools/dist.sh" "$build" "$build/dos" "$1" >"$work/dist.log" 2>&1 ||
        { cat "$work/dist.log" >&2; fail "tools/dist.sh failed"; }
}
dist "$work/dist"

zip_file="$work/dist/TOLVA$(echo "$version" | tr -d .).ZIP"
deb_file=$(ls "$work/dist/tolva_${version}_"*.deb 2>/dev/null | head -n 1)
[ -f "$zip_file" ] || { fail "no $(basename "$zip_file")"; exit 1; }
[ -n "$deb_file" ] || { fail "no tolva_${version}_<arch>.deb"; exit 1; }
root="$work/root"
dpkg -x "$deb_file" "$root" || fail "dpkg -x failed"

# A DOS text: CR LF line ends only, ending with one; its lines in UTF-8 into a file.
check_dos_text() {  # name in the zip, UTF-8 copy
    unzip -p "$zip_file" "$1" > "$work/dos.text"
    lines=$(tr -cd '\n' < "$work/dos.text" | wc -c)
    crlf=$(grep -c "$(printf '\r')\$" "$work/dos.text" || true)
    [ "$lines" -gt 0 ] && [ "$lines" -eq "$crlf" ] || fail "$1: $lines lines, $crlf end in CR LF"
    [ "$(tail -c 2 "$work/dos.text" | od -An -tx1 | tr -d ' ')" = 0d0a ] ||
        fail "$1 does not end with CR LF"
    iconv -f CP437 -t UTF-8 "$work/dos.text" | tr -d '\r' > "$2"
}

check_contents() {
    # Two runs: the same bytes.
    dist "$work/again"
    for file in "$zip_file" "$deb_file"; do
        cmp -s "$file" "$work/again/$(basename "$file")" ||
            fail "$(basename "$file") differs between two runs of dist"
    done

    # The zip: exactly its files, 8.3 names, the programs as built.
    listed=$(unzip -Z1 "$zip_file" | LC_ALL=C sort | tr '\n' ' ')
    [ "$listed" = "DOOR.SMP FILE_ID.DIZ QDINIT.SMP TOLVA.COM TOLVA.TXT TOLVACFG.COM WHATSNEW.TXT " ] ||
        fail "zip holds: $listed"
    unzip -Z1 "$zip_file" | grep -vxE '[A-Z0-9_]{1,8}(\.[A-Z0-9_]{1,3})?' |
        while IFS= read -r name; do fail "$name in the zip is no DOS 8.3 name"; done
    for program in TOLVA.COM TOLVACFG.COM; do
        unzip -p "$zip_file" "$program" | cmp -s - "$build/dos/$program" ||
            fail "$program in the zip differs from the build's"
    done

    # FILE_ID.DIZ: what a BBS shows in its file list, at most 10 lines of 45 columns.
    check_dos_text FILE_ID.DIZ "$work/FILE_ID.utf8"
    [ "$(wc -l < "$work/FILE_ID.utf8")" -le 10 ] || fail "FILE_ID.DIZ has more than 10 lines"
    unzip -p "$zip_file" FILE_ID.DIZ | tr -d '\r' | awk 'length($0) > 45 { exit 1 }' ||
        fail "FILE_ID.DIZ has a line over 45 columns"
    head -n 1 "$work/FILE_ID.utf8" | grep -qF "TOLVA $version" || fail "FILE_ID.DIZ does not begin with TOLVA $version"

    # TOLVA.TXT: man/TOLVA.TXT with the version, then the licence, in code page 437.
    check_dos_text TOLVA.TXT "$work/TOLVA.utf8"
    { sed "s/@VERSION@/$version/" "$source/man/TOLVA.TXT"; printf '\n\nLicence\n-------\n'
      cat "$source/LICENSE"; } | cmp -s - "$work/TOLVA.utf8" ||
        fail "TOLVA.TXT is not man/TOLVA.TXT and LICENSE in code page 437"
    # What a DOS sysop must be told.
    for needle in "TOLVA $version" "386" "COMSPEC" "QDINIT.BAT" "Tolva <NUL" \
        "Hit any key to return to system" "ERRORLEVEL" "Not enough memory" \
        "Requires a 386 or later" "LOADFIX" "NO87" "Unable to delete" ">>" "Synchronet" \
        "Copyright (c) the TOLVA developers" "MIT License"; do
        grep -qF -- "$needle" "$work/TOLVA.utf8" || fail "TOLVA.TXT does not mention \"$needle\""
    done

    # WHATSNEW.TXT: each release of man/changelog with its entries; the samples.
    check_dos_text WHATSNEW.TXT "$work/WHATSNEW.utf8"
    head -n 1 "$work/WHATSNEW.utf8" | grep -qE "^TOLVA $version \([0-9]{4}-[0-9]{2}-[0-9]{2}\)\$" ||
        fail "WHATSNEW.TXT does not begin with TOLVA $version"
    sed -n 's/^  \* //p' "$source/man/changelog" | while IFS= read -r entry; do
        grep -qxF -- "* $entry" "$work/WHATSNEW.utf8" || fail "WHATSNEW.TXT lacks \"$entry\""
    done
    check_dos_text DOOR.SMP "$work/DOOR.utf8"
    cmp -s "$source/tools/demo/DOOR.SYS.txt" "$work/DOOR.utf8" || fail "DOOR.SMP is not the sample drop file"
    check_dos_text QDINIT.SMP "$work/QDINIT.utf8"
    grep -qx "Tolva <NUL >>TOLVA.LOG" "$work/QDINIT.utf8" || fail "QDINIT.SMP has no door line"

    # The .deb: its fields, the stripped programs, the compressed pages, the documents.
    [ "$(dpkg-deb -f "$deb_file" Package)" = tolva ] || fail "package name"
    [ "$(dpkg-deb -f "$deb_file" Version)" = "$version" ] || fail "package version"
    dpkg-deb -f "$deb_file" Maintainer | grep -q '@' && fail "a mail address in Maintainer"
    dpkg-deb -f "$deb_file" Homepage | grep -q . && fail "a Homepage field"
    dpkg-deb -c "$deb_file" | awk '{print $NF}' | grep -v '/$' | sort > "$work/deb.list"
    printf '%s\n' ./usr/bin/doscmd ./usr/bin/tolva ./usr/bin/tolvacfg \
        ./usr/share/doc/tolva/README.md.gz ./usr/share/doc/tolva/changelog.gz \
        ./usr/share/doc/tolva/copyright ./usr/share/lintian/overrides/tolva \
        ./usr/share/man/man1/doscmd.1.gz ./usr/share/man/man1/tolva.1.gz \
        ./usr/share/man/man1/tolvacfg.1.gz > "$work/deb.expected"
    cmp -s "$work/deb.expected" "$work/deb.list" ||
        { fail "the .deb holds:"; cat "$work/deb.list" >&2; }
    for program in tolva tolvacfg doscmd; do
        readelf -S --wide "$root/usr/bin/$program" | grep -qE '\.symtab|\.debug_' &&
            fail "$program in the .deb is not stripped"
        gzip -dc "$root/usr/share/man/man1/$program.1.gz" | cmp -s - "$build/man/$program.1" ||
            fail "$program.1.gz in the .deb differs from the build's $program.1"
    done
    doc="$root/usr/share/doc/tolva"
    gzip -dc "$doc/changelog.gz" | cmp -s - "$source/man/changelog" || fail "changelog.gz is not man/changelog"
    # The sysop's README: what the programs do, the set-up per BBS, the hints and the exit
    # codes; the developers' parts stay in the source.
    gzip -dc "$doc/README.md.gz" > "$work/README.sysop"
    for heading in "$(head -n 1 "$source/README.md")" "## Quick start on Linux" \
        "## BBS packages and their drop files" "### Starting the door on a Linux BBS" \
        "## Troubleshooting" "## Command line and exit codes"; do
        grep -qxF "$heading" "$work/README.sysop" || fail "the .deb's README has no $heading"
    done
    for heading in "## Commands" "## Where things are" "## Performance"; do
        grep -qxF "$heading" "$work/README.sysop" && fail "the .deb's README has $heading"
    done
    grep -q "bench_runs\|make test" "$work/README.sysop" &&
        fail "the .deb's README has developer material: $(grep -n "bench_runs\|make test" "$work/README.sysop")"
    gzip -dc "$doc/README.md.gz" | cmp -s - "$source/README.md" && fail "README.md.gz is the whole README.md"
    cmp -s "$source/man/lintian-overrides" "$root/usr/share/lintian/overrides/tolva" ||
        fail "the lintian overrides are not man/lintian-overrides"
    head -n 1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
        fail "copyright is no machine-readable copyright file"
    grep -qx 'License: Expat' "$doc/copyright" || fail "copyright names no Expat (MIT) licence"
    sed -n '/^Permission/,$p' "$source/LICENSE" | tr -s ' \n' ' ' > "$work/licence.words"
    sed -n '/^ Permission/,$p' "$doc/copyright" | sed 's/^ \.$//' | tr -s ' \n' ' ' |
        sed 's/^ //' | cmp -s "$work/licence.words" - || fail "copyright does not carry LICENSE"

    # lintian: only what the README explains (no mail address); the static programs are
    # overridden.
    status=0
    lintian --tag-display-limit 0 "$deb_file" > "$work/lintian.out" 2>"$work/lintian.err" || status=$?
    [ "$status" -eq 0 ] || [ -s "$work/lintian.out" ] ||
        fail "lintian failed ($status): $(cat "$work/lintian.err")"
    grep -E '^[EWI]: ' "$work/lintian.out" | grep -vE ': malformed-contact |: syntax-error-in-debian-changelog "(badly formatted trailer line|found eof where expected more change data or trailer)"' > "$work/lintian.left" || true
    [ -s "$work/lintian.left" ] && { fail "lintian:"; cat "$work/lintian.left" >&2; }
    echo "ok: $(basename "$zip_file") and $(basename "$deb_file")"
}

check_version() {
    drive="$work/drive"
    mkdir -p "$drive"
    status=0
    (cd "$drive" && env -u COMSPEC DOS_DRIVE_C="$drive" timeout -k 3 20 \
        "$root/usr/bin/tolva" --version </dev/null >"$work/out" 2>"$work/err") || status=$?
    [ "$status" -eq 0 ] || fail "tolva --version ended with $status: $(cat "$work/out" "$work/err")"
    [ "$(head -n 1 "$work/out")" = "tolva $version" ] ||
        fail "tolva --version printed: $(cat "$work/out")"
    [ "$failures" -eq 0 ] && echo "ok: $(cat "$work/out")"
}

case "$mode" in
contents) check_contents ;;
version) check_version ;;
*) echo "unknown mode $mode" >&2; exit 2 ;;
esac
[ "$failures" -eq 0 ]
