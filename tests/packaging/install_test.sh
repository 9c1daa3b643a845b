#!/bin/sh
# make install and make uninstall (tools/install.sh, tools/uninstall.sh) on this build:
# the programs stripped in PREFIX/bin, the manual pages in PREFIX/share/man/man1, and after
# uninstall the tree exactly as it was: for a PREFIX that did not exist, for one that
# already held other files and empty directories, under DESTDIR beside a real install
# that must survive, for two prefixes at once, and with a file changed since the install,
# which stays.
#   sh install_test.sh SOURCE_DIR BUILD_DIR
set -eu
source=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
. "$(dirname "$0")/checks.sh"

# Type, mode, size, checksum and path of everything under a directory (nothing when it is
# missing).
listing() {
    [ -e "$1" ] || return 0
    (cd "$1" && find . -printf '%y %m %s %p\n' | LC_ALL=C sort)
    (cd "$1" && find . -type f -exec sha256sum {} + | LC_ALL=C sort -k 2)
}

has_symbols() {  # a symbol table or debugging information
    readelf -S --wide "$1" | grep -qE '\.symtab|\.debug_'
}

install_into() {  # case name, DESTDIR, prefix
    DESTDIR=$2 sh "$source/tools/install.sh" "$build" "$3" >"$work/install.log" 2>&1 ||
        { cat "$work/install.log" >&2; fail "$1: install failed"; return 1; }
    check_installed "$1" "$2$3"
}

uninstall_from() {  # case name, DESTDIR, prefix
    DESTDIR=$2 sh "$source/tools/uninstall.sh" "$3" >"$work/uninstall.log" 2>&1 ||
        { cat "$work/uninstall.log" >&2; fail "$1: uninstall failed"; return 1; }
}

check_installed() {  # case name, installed tree
    for program in tolva tolvacfg doscmd; do
        installed="$2/bin/$program"
        if [ ! -x "$installed" ]; then fail "$1: $installed missing"; continue; fi
        has_symbols "$build/$program" || fail "$build/$program has no symbols to strip"
        has_symbols "$installed" && fail "$1: $installed is not stripped"
        page="$2/share/man/man1/$program.1"
        cmp -s "$build/man/$program.1" "$page" || fail "$1: $page differs from the build's"
    done
}

same_listing() {  # case name, directory, listing before
    after=$(listing "$2")
    if [ "$3" != "$after" ]; then
        fail "$1: $2 changed"
        printf 'before:\n%s\nafter:\n%s\n' "$3" "$after" >&2
    fi
}

round_trip() {  # case name, the directory that holds the listing, DESTDIR, prefix
    before=$(listing "$2")
    install_into "$1" "$3" "$4" || return 0
    uninstall_from "$1" "$3" "$4" || return 0
    same_listing "$1" "$2" "$before"
    echo "ok: $1"
}

# A prefix two levels below a directory that exists: both levels are taken away again.
round_trip "fresh prefix" "$work/fresh" "" "$work/fresh/opt/tolva"

# A prefix in use: other programs and pages stay, and so do its empty directories.
used="$work/used"
mkdir -p "$used/bin" "$used/share/man/man1" "$used/share/empty"
printf '#!/bin/sh\n' > "$used/bin/other"
chmod 755 "$used/bin/other"
printf '.TH OTHER 1\n' > "$used/share/man/man1/other.1"
round_trip "prefix in use" "$used" "" "$used"

# A link where a program goes is replaced, and the file it named is never written.
linked="$work/linked"
mkdir -p "$linked/bin" "$work/elsewhere"
printf 'not the door\n' > "$work/elsewhere/tolva"
ln -s "$work/elsewhere/tolva" "$linked/bin/tolva"
install_into "link in the way" "" "$linked" &&
    [ "$(cat "$work/elsewhere/tolva")" = "not the door" ] || fail "link in the way: written through the link"
[ -L "$linked/bin/tolva" ] && fail "link in the way: the link is still there"
uninstall_from "link in the way" "" "$linked"
echo "ok: link in the way"

# A staged install under DESTDIR (a directory that exists) for the prefix of a real
# install: uninstall with the same DESTDIR takes the staged copy away and leaves the real
# install as it was; then the real one goes too.
real="$work/real/usr"
mkdir -p "$work/stage"
install_into "real install" "" "$real"
real_before=$(listing "$work/real")
round_trip "DESTDIR beside a real install" "$work/stage" "$work/stage" "$real"
same_listing "real install under DESTDIR's" "$work/real" "$real_before"
[ -z "$(ls -A "$work/stage")" ] || fail "DESTDIR: left $(ls -A "$work/stage") in $work/stage"
uninstall_from "real install" "" "$real" && [ -n "$(ls -A "$work/real" 2>/dev/null)" ] &&
    fail "real install: uninstall left $(ls -A "$work/real")"
echo "ok: real install"

# Two prefixes installed at once: each is taken away on its own.
two="$work/two"
mkdir -p "$two"
install_into "first prefix" "" "$two/one"
install_into "second prefix" "" "$two/two"
second_before=$(listing "$two/two")
uninstall_from "first prefix" "" "$two/one"
[ -e "$two/one" ] && fail "first prefix: $two/one left behind"
same_listing "second prefix after the first's uninstall" "$two/two" "$second_before"
uninstall_from "second prefix" "" "$two/two"
[ -z "$(ls -A "$two")" ] || fail "two prefixes: left $(ls -A "$two")"
echo "ok: two prefixes"

# A page changed since the install stays, named on standard error, with its directories;
# the unchanged files go. A relative PREFIX names the same place for both.
changed="$work/changed"
mkdir -p "$changed"
(cd "$work" && install_into "changed page" "" changed/local)
printf '.\\" a local note\n' >> "$changed/local/share/man/man1/tolva.1"
cp "$changed/local/share/man/man1/tolva.1" "$work/tolva.1.changed"
(cd "$work" && uninstall_from "changed page" "" changed/local)
cmp -s "$work/tolva.1.changed" "$changed/local/share/man/man1/tolva.1" ||
    fail "changed page: the changed tolva.1 was not kept"
grep -qF "kept $changed/local/share/man/man1/tolva.1" "$work/uninstall.log" ||
    fail "changed page: uninstall did not name the kept file: $(cat "$work/uninstall.log")"
left=$(cd "$changed" && find . ! -type d | LC_ALL=C sort | tr '\n' ' ')
[ "$left" = "./local/share/man/man1/tolva.1 " ] || fail "changed page: left $left"
echo "ok: changed page"

# Uninstall with nothing installed there says so and fails.
if sh "$source/tools/uninstall.sh" "$work/nothing" 2>"$work/nothing.err"; then
    fail "uninstall with nothing installed succeeded"
fi
grep -q "nothing was installed" "$work/nothing.err" || fail "uninstall gave no reason: $(cat "$work/nothing.err")"

[ "$failures" -eq 0 ]
