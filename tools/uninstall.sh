#!/bin/sh
# Takes away what install.sh installed from a build: each file of the build's
# install_manifest.txt, then each directory that the install created, when it is empty.
#   sh tools/uninstall.sh BUILD_DIR
set -eu
build=$1
manifest="$build/install_manifest.txt"
record="$build/install_directories.txt"

if [ ! -f "$manifest" ]; then
    echo "uninstall: nothing was installed from $build (no $manifest)" >&2
    exit 1
fi
# The manifest's last line has no line end.
while IFS= read -r file || [ -n "$file" ]; do
    [ -n "$file" ] || continue
    if [ -e "$file" ] || [ -L "$file" ]; then
        rm -f "$file"
        echo "-- Removed: $file"
    fi
done < "$manifest"
# Deepest first: a directory sorts after the directories above it.
if [ -f "$record" ]; then
    sort -r "$record" | while IFS= read -r directory; do
        [ -d "$directory" ] && rmdir "$directory" 2>/dev/null && echo "-- Removed: $directory/"
        true
    done
fi
rm -f "$manifest" "$record"
