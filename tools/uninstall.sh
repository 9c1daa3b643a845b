#!/bin/sh
# Takes away what install.sh installed under DESTDIR/PREFIX, as its manifest there lists:
# each file that is unchanged since the install (a changed one stays, and is named), then
# the manifest, then each directory that the install created, when it is empty.
#   [DESTDIR=root] sh tools/uninstall.sh PREFIX
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/install_manifest.sh"
prefix=$(absolute_prefix "$1")
root=${DESTDIR:-}
manifest=$(manifest_path "$root" "$prefix")

if [ ! -f "$manifest" ]; then
    echo "uninstall: nothing was installed in $root$prefix (no $manifest)" >&2
    exit 1
fi
grep '^file ' "$manifest" | while IFS= read -r line; do
    file="$root$(line_path "$line")"
    if [ ! -f "$file" ] || [ -L "$file" ]; then continue; fi
    if [ "$(checksum "$file")" = "$(echo "$line" | cut -d ' ' -f 2)" ]; then
        rm -f "$file"
        echo "-- Removed: $file"
    else
        echo "uninstall: kept $file: changed since the install" >&2
    fi
done
directories=$(grep '^directory ' "$manifest" || true)
rm -f "$manifest"
# Deepest first: a directory sorts after the directories above it.
echo "$directories" | LC_ALL=C sort -r | while IFS= read -r line; do
    [ -n "$line" ] || continue
    directory="$root$(line_path "$line")"
    [ -d "$directory" ] && rmdir "$directory" 2>/dev/null && echo "-- Removed: $directory/"
    true
done
