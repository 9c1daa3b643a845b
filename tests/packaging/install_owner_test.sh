#!/bin/sh
# make install in a tree another user owns, after that user's make: root's install and the
# owner's own write nothing inside the tree (no file of root's that would stop the owner's
# next build); with nothing built, install says to run make first and still writes nothing.
#   sh install_owner_test.sh SOURCE_DIR BUILD_DIR
set -eu
source=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
. "$(dirname "$0")/checks.sh"

if [ "$(id -u)" != 0 ]; then echo "skipped: needs root to take another user id"; exit 77; fi
if ! command -v setpriv >/dev/null; then echo "skipped: setpriv is not installed"; exit 77; fi
owner=65534  # no account needed: only the number is used
as_owner() { setpriv --reuid=$owner --regid=$owner --clear-groups "$@"; }

# The tree as the owner's make left it: the front door, the tools and a release build.
chmod 755 "$work"
tree="$work/tree"
mkdir -p "$tree/build/release/man"
cp -R "$source/Makefile" "$source/tools" "$tree/"
for program in tolva tolvacfg doscmd; do
    cp "$build/$program" "$tree/build/release/"
    cp "$build/man/$program.1" "$tree/build/release/man/"
done
chown -R $owner:$owner "$tree"

listing() {  # owner, type, mode, size, time and path of everything in the tree
    (cd "$tree" && find . -printf '%U %y %m %s %T@ %p\n' | LC_ALL=C sort)
}

install_case() {  # case name, DESTDIR; the command runs as given after that
    name=$1 destination=$2
    shift 2
    before=$(listing)
    if ! "$@" make -s -C "$tree" install DESTDIR="$destination" PREFIX=/usr \
        >"$work/out.log" 2>&1; then
        cat "$work/out.log" >&2
        fail "$name: install failed"
    fi
    [ -x "$destination/usr/bin/tolva" ] || fail "$name: $destination/usr/bin/tolva missing"
    [ "$(listing)" = "$before" ] || fail "$name: the tree changed"
    echo "ok: $name"
}

install_case "root installs what the owner built" "$work/root-dest" env
mkdir "$work/owner-dest"
chown $owner:$owner "$work/owner-dest"
install_case "the owner installs it too" "$work/owner-dest" as_owner
strangers=$(cd "$tree" && find . ! -user $owner)
[ -z "$strangers" ] || fail "files in the tree not the owner's: $strangers"

# Nothing built: no build starts, the message says what to do.
rm -rf "$tree/build"
before=$(listing)
if make -s -C "$tree" install DESTDIR="$work/none" PREFIX=/usr >"$work/none.log" 2>&1; then
    fail "nothing built: install succeeded"
fi
grep -q "run make first" "$work/none.log" || fail "nothing built: $(cat "$work/none.log")"
[ "$(listing)" = "$before" ] || fail "nothing built: the tree changed"
[ -e "$work/none" ] && fail "nothing built: $work/none was made"
echo "ok: nothing built"

[ "$failures" -eq 0 ]
