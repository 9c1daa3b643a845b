#!/bin/sh
# make dist (tools/dist.sh) on this build and its DOS programs:
#   contents  the .zip holds exactly TOLVA.COM, TOLVACFG.COM and TOLVA.TXT (code page
#             437, CR LF, the sysop's questions answered); the .deb holds the stripped
#             programs and the manual pages, and unpacks with dpkg -x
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

# A make install's manifest in the build must survive the staging of the .deb.
manifest="$build/install_manifest.txt"
had_manifest=no
if [ -f "$manifest" ]; then had_manifest=yes; cp -p "$manifest" "$work/manifest.kept"; fi
printf '/nowhere/bin/tolva' > "$manifest"
sh "$source/tools/dist.sh" "$build" "$build/dos" "$work/dist" >"$work/dist.log" 2>&1 ||
    { cat "$work/dist.log" >&2; fail "tools/dist.sh failed"; }
[ "$(cat "$manifest")" = /nowhere/bin/tolva ] || fail "dist changed the build's install_manifest.txt"
if [ "$had_manifest" = yes ]; then mv "$work/manifest.kept" "$manifest"; else rm -f "$manifest"; fi

zip_file="$work/dist/tolva-$version-dos.zip"
deb_file=$(ls "$work/dist/tolva_${version}_"*.deb 2>/dev/null | head -n 1)
[ -f "$zip_file" ] || { fail "no tolva-$version-dos.zip"; exit 1; }
[ -n "$deb_file" ] || { fail "no tolva_${version}_<arch>.deb"; exit 1; }
root="$work/root"
dpkg -x "$deb_file" "$root" || fail "dpkg -x failed"

check_contents() {
    # The zip: exactly the three files, the programs as built.
    listed=$(unzip -Z1 "$zip_file" | sort | tr '\n' ' ')
    [ "$listed" = "TOLVA.COM TOLVA.TXT TOLVACFG.COM " ] || fail "zip holds: $listed"
    for program in TOLVA.COM TOLVACFG.COM; do
        unzip -p "$zip_file" "$program" | cmp -s - "$build/dos/$program" ||
            fail "$program in the zip differs from the build's"
    done

    # TOLVA.TXT: CR LF line ends only, code page 437 of man/TOLVA.TXT with the version.
    unzip -p "$zip_file" TOLVA.TXT > "$work/TOLVA.TXT"
    lines=$(tr -cd '\n' < "$work/TOLVA.TXT" | wc -c)
    crlf=$(grep -c "$(printf '\r')\$" "$work/TOLVA.TXT" || true)
    [ "$lines" -gt 0 ] && [ "$lines" -eq "$crlf" ] || fail "TOLVA.TXT: $lines lines, $crlf end in CR LF"
    [ "$(tail -c 2 "$work/TOLVA.TXT" | od -An -tx1 | tr -d ' ')" = 0d0a ] ||
        fail "TOLVA.TXT does not end with CR LF"
    iconv -f CP437 -t UTF-8 "$work/TOLVA.TXT" | tr -d '\r' > "$work/TOLVA.utf8"
    sed "s/@VERSION@/$version/" "$source/man/TOLVA.TXT" | cmp -s - "$work/TOLVA.utf8" ||
        fail "TOLVA.TXT is not man/TOLVA.TXT in code page 437"
    # What a DOS sysop must be told.
    for needle in "TOLVA $version" "386" "72 KB" "62 KB down to 37 KB" "COMSPEC" \
        "QDINIT.BAT" "Tolva <NUL" "Hit any key to return to system" "ERRORLEVEL"; do
        grep -qF -- "$needle" "$work/TOLVA.utf8" || fail "TOLVA.TXT does not mention \"$needle\""
    done

    # The .deb: its fields, the stripped programs, the compressed pages.
    [ "$(dpkg-deb -f "$deb_file" Package)" = tolva ] || fail "package name"
    [ "$(dpkg-deb -f "$deb_file" Version)" = "$version" ] || fail "package version"
    dpkg-deb -c "$deb_file" | awk '{print $NF}' | grep -v '/$' | sort > "$work/deb.list"
    printf '%s\n' ./usr/bin/doscmd ./usr/bin/tolva ./usr/bin/tolvacfg \
        ./usr/share/man/man1/doscmd.1.gz ./usr/share/man/man1/tolva.1.gz \
        ./usr/share/man/man1/tolvacfg.1.gz > "$work/deb.expected"
    cmp -s "$work/deb.expected" "$work/deb.list" ||
        { fail "the .deb holds:"; cat "$work/deb.list" >&2; }
    for program in tolva tolvacfg doscmd; do
        readelf -S --wide "$root/usr/bin/$program" | grep -qE '\.symtab|\.debug_' &&
            fail "$program in the .deb is not stripped"
        gzip -dc "$root/usr/share/man/man1/$program.1.gz" | cmp -s - "$source/man/$program.1" ||
            fail "$program.1.gz in the .deb differs from man/$program.1"
    done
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
