#!/bin/sh
# Installs a build's programs, stripped, and the manual pages under DESTDIR/PREFIX, and
# writes beside them the install's manifest: each file it wrote with its checksum, and each
# directory it created, so that uninstall.sh takes away exactly those and only while they
# are unchanged. Installing again into the same place adds to that manifest.
#   [DESTDIR=root] sh tools/install.sh BUILD_DIR PREFIX
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/install_manifest.sh"
build=$1
prefix=$(absolute_prefix "$2")
root=${DESTDIR:-}
manifest=$(manifest_path "$root" "$prefix")

# What make built; nothing is built or written in the build here, as make install often
# runs as root in a tree someone else owns.
programs="tolva tolvacfg doscmd"
for program in $programs; do
    if [ ! -x "$build/$program" ] || [ ! -f "$build/man/$program.1" ]; then
        echo "install: $build/$program is not built: run make first (as the tree's owner)" >&2
        exit 1
    fi
done

# The install staged in a scratch root names every file it writes, stripped.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch$prefix/bin" "$scratch$prefix/share/man/man1"
for program in $programs; do
    "${STRIP:-strip}" -o "$scratch$prefix/bin/$program" "$build/$program"
    chmod 755 "$scratch$prefix/bin/$program"
    cp "$build/man/$program.1" "$scratch$prefix/share/man/man1/$program.1"
    chmod 644 "$scratch$prefix/share/man/man1/$program.1"
done
staged_files() { (cd "$scratch" && find . ! -type d | sed 's|^\.||' | LC_ALL=C sort); }

# The missing directories above a path inside DESTDIR.
missing_directories() {  # host path
    directory=$(dirname "$1")
    while [ ! -e "$directory" ] && [ "$directory" != "${root:-/}" ] && [ "$directory" != / ]; do
        echo "$directory"
        directory=$(dirname "$directory")
    done
}

{
    if [ -f "$manifest" ]; then grep -v '^#' "$manifest" || true; fi
    { staged_files; echo "$prefix/$manifest_name"; } | while IFS= read -r file; do
        missing_directories "$root$file"
    done | LC_ALL=C sort -u | while IFS= read -r directory; do
        mkdir -p "$directory"
        echo "directory ${directory#"$root"}"
    done
    staged_files | while IFS= read -r file; do
        # A copy beside it that then replaces the name: a link there is replaced, never
        # written through.
        cp -p "$scratch$file" "$root$file.tolva-new"
        mv -f "$root$file.tolva-new" "$root$file"
        echo "-- Installing: $root$file" >&2
        echo "file $(checksum "$root$file") $file"
    done
} > "$scratch.manifest"
write_manifest "$scratch.manifest" "$manifest"
rm -f "$scratch.manifest"
