#!/bin/sh
# The manual pages as the build makes them from man/: the version of services/version.h
# in each .TH line; each renders without a warning on every terminal device and under
# LANG=C, has the sections a sysop looks for,
# and its DIAGNOSTICS name every message the program can show (the catalogue of
# services/messages.cpp, doscmd's texts in platform/posix/doscmd/messages.cpp); every message of the
# README's troubleshooting table is explained in a page.
#   sh manual_pages_test.sh SOURCE_DIR BUILD_DIR
set -eu
source=$1
build=$2
. "$(dirname "$0")/checks.sh"

# Page text with the escapes that can sit inside a message undone.
plain() {
    sed -e 's/\\&//g' -e 's/\\-/-/g' -e 's/\\e/\\/g' -e 's/\\f[BIRP]//g' \
        -e "s/\\\\(aq/'/g" "$1"
}

# One section of a page, from its .SH line to the next.
section() {  # page, section name
    plain "$1" | awk -v name="$2" '
        /^\.SH / { title = $0; sub(/^\.SH +"?/, "", title); sub(/"$/, "", title)
                   inside = (title == name); next }
        inside'
}

# The catalogue's texts that a program shows whole: each entry's text up to its first
# CR LF, less the report pieces that begin or end with a blank.
catalogue_texts() {
    sed -n 's/^ *{[^,]*, "\(.*\)"},$/\1/p' "$source/services/messages.cpp" |
        sed 's/\\r\\n.*//' | grep -v -e '^$' -e '^ ' -e ' $'
}

doscmd_texts() {
    sed -n 's/^ *{Message::[a-z_]*, "\(.*\)"},$/\1/p' "$source/platform/posix/doscmd/messages.cpp"
}

version=$(sed -n 's/^#define TOLVA_VERSION "\(.*\)"$/\1/p' "$source/services/version.h")
[ -n "$version" ] || fail "no TOLVA_VERSION in services/version.h"

for name in tolva tolvacfg doscmd; do
    page="$build/man/$name.1"
    [ -f "$page" ] || { fail "$page missing (the build makes it from man/$name.1)"; continue; }
    upper=$(echo "$name" | tr a-z A-Z)
    grep -qx ".TH $upper 1 [0-9-]* \"TOLVA $version\" \"BBS doors\"" "$page" ||
        fail "$name.1: .TH line $(grep '^\.TH' "$page") names no version $version"
    for device in utf8 ascii latin1; do
        if ! groff -man -T$device -ww -z "$page" 2>"$work/groff.err" || [ -s "$work/groff.err" ]; then
            fail "$name.1 renders on $device with warnings:"
            cat "$work/groff.err" >&2
        fi
    done
    if command -v man >/dev/null 2>&1; then
        for locale in C C.UTF-8; do
            if ! LANG=$locale LC_ALL=$locale MANWIDTH=80 man --warnings -l "$page" >/dev/null \
                2>"$work/man.err" || [ -s "$work/man.err" ]; then
                fail "man -l $name.1 warns under LANG=$locale:"
                cat "$work/man.err" >&2
            fi
        done
    fi
    sections="NAME|SYNOPSIS|DESCRIPTION|ENVIRONMENT|EXIT STATUS|DIAGNOSTICS|EXAMPLES|BUGS|SEE ALSO"
    [ "$name" = doscmd ] || sections="$sections|OPTIONS|FILES"
    echo "$sections" | tr '|' '\n' | while IFS= read -r wanted; do
        grep -Eq "^\.SH \"?$wanted\"?$" "$page" || echo "$name.1 has no $wanted section"
    done > "$work/sections"
    [ -s "$work/sections" ] && fail "$(cat "$work/sections")"
    section "$page" DIAGNOSTICS > "$work/$name.diagnostics"
done

# The square of the door's last line: the glyph where the device has it, [] elsewhere.
for device_shown in "utf8|■ Last Caller Added" "ascii|[] Last Caller Added"; do
    device=${device_shown%%|*}
    shown=${device_shown#*|}
    groff -man -T$device -P-cbou "$build/man/tolva.1" 2>/dev/null | grep -qF -- "$shown" ||
        fail "tolva.1 on $device does not show \"$shown\""
done

# Texts every page must explain; the door reads no keys, so it never shows *Break*.
check_texts() {  # page name, texts file
    while IFS= read -r text; do
        grep -qF -- "$text" "$work/$1.diagnostics" || fail "$1.1 DIAGNOSTICS lack \"$text\""
    done < "$2"
}
catalogue_texts > "$work/catalogue"
[ "$(wc -l < "$work/catalogue")" -gt 20 ] || fail "catalogue texts not found in services/messages.cpp"
grep -vxF '*Break*' "$work/catalogue" > "$work/door_texts"
check_texts tolva "$work/door_texts"
check_texts tolvacfg "$work/catalogue"
doscmd_texts > "$work/doscmd_texts"
[ -s "$work/doscmd_texts" ] || fail "doscmd texts not found in platform/posix/doscmd/messages.cpp"
check_texts doscmd "$work/doscmd_texts"

# The README's troubleshooting rows: | `message` | cause | fix |
awk '/^## /{inside = ($0 ~ /^## Troubleshooting/); next} inside && /^\| *`/' "$source/README.md" |
    sed 's/^| *`\([^`]*\)`.*/\1/' > "$work/readme_texts"
[ -s "$work/readme_texts" ] || fail "README.md has no troubleshooting table"
cat "$work"/*.diagnostics > "$work/all.diagnostics"
while IFS= read -r text; do
    grep -qF -- "$text" "$work/all.diagnostics" || fail "README message \"$text\" is in no manual page"
done < "$work/readme_texts"

[ "$failures" -eq 0 ] && echo "ok: $(wc -l < "$work/catalogue") catalogue texts, $(wc -l < "$work/readme_texts") README rows"
[ "$failures" -eq 0 ]
