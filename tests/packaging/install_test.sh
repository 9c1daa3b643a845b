#!/bin/sh
# make install and make uninstall (tools/install.sh, tools/uninstall.sh) on this build:
# the programs stripped in PREFIX/bin, the manual pages in PREFIX/share/man/man1, and
# after uninstall PREFIX exactly as it was, for a PREFIX that did not exist and for one
# that already held other programs, pages and empty directories.
#   sh install_test.sh SOURCE_DIR BUILD_DIR
set -eu
source=$1
build=$2
. "$(dirname "$0")/checks.sh"

# Type, mode, size and path of everything under a directory (nothing when it is missing).
listing() {
    [ -e "$1" ] || return 0
    (cd "$1" && find . -printf '%y %m %s %p\n' | sort)
}

has_symbols() {  # a symbol table or debugging information
    readelf -S --wide "$1" | grep -qE '\.symtab|\.debug_'
}

check_installed() {  # prefix
    for program in tolva tolvacfg doscmd; do
        installed="$1/bin/$program"
        if [ ! -x "$installed" ]; then fail "$installed missing"; continue; fi
        has_symbols "$build/$program" || fail "$build/$program has no symbols to strip"
        has_symbols "$installed" && fail "$installed is not stripped"
        page="$1/share/man/man1/$program.1"
        cmp -s "$source/man/$program.1" "$page" || fail "$page differs from man/$program.1"
    done
}

round_trip() {  # case name, the directory that holds the listing, prefix
    before=$(listing "$2")
    sh "$source/tools/install.sh" "$build" "$3" >"$work/install.log" 2>&1 ||
        { cat "$work/install.log" >&2; fail "$1: install failed"; return; }
    check_installed "$3"
    sh "$source/tools/uninstall.sh" "$build" >"$work/uninstall.log" 2>&1 ||
        { cat "$work/uninstall.log" >&2; fail "$1: uninstall failed"; return; }
    after=$(listing "$2")
    if [ "$before" != "$after" ]; then
        fail "$1: uninstall left $2 changed"
        printf 'before:\n%s\nafter:\n%s\n' "$before" "$after" >&2
    fi
    [ -e "$build/install_manifest.txt" ] && fail "$1: install_manifest.txt left behind"
    echo "ok: $1"
}

# A prefix two levels below a directory that exists: both levels are taken away again.
round_trip "fresh prefix" "$work/fresh" "$work/fresh/opt/tolva"

# A prefix in use: other programs and pages stay, and so do its empty directories.
used="$work/used"
mkdir -p "$used/bin" "$used/share/man/man1" "$used/share/empty"
printf '#!/bin/sh\n' > "$used/bin/other"
chmod 755 "$used/bin/other"
printf '.TH OTHER 1\n' > "$used/share/man/man1/other.1"
round_trip "prefix in use" "$used" "$used"

# Uninstall with nothing installed says so and fails.
if sh "$source/tools/uninstall.sh" "$build" 2>"$work/nothing.err"; then
    fail "uninstall with nothing installed succeeded"
fi
grep -q "nothing was installed" "$work/nothing.err" || fail "uninstall gave no reason: $(cat "$work/nothing.err")"

[ "$failures" -eq 0 ]
