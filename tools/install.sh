#!/bin/sh
# Installs a build's programs, stripped, and the manual pages under PREFIX, and notes the
# directories that the install creates, so that uninstall.sh can take exactly those away
# again (the files themselves are in the build's install_manifest.txt).
#   sh tools/install.sh BUILD_DIR PREFIX
set -eu
build=$1
prefix=$2
case "$prefix" in
/*) ;;
*) prefix="$(pwd)/$prefix" ;;
esac
manifest="$build/install_manifest.txt"
record="$build/install_directories.txt"

# A trial install into a scratch root names every file the install writes.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
DESTDIR="$scratch" cmake --install "$build" --prefix "$prefix" >/dev/null

# The directory of each file, and every missing one above it.
created=""
while IFS= read -r file || [ -n "$file" ]; do
    directory=$(dirname "$file")
    while [ ! -e "$directory" ]; do
        created="$created$directory
"
        directory=$(dirname "$directory")
    done
done < "$manifest"

cmake --install "$build" --prefix "$prefix" --strip
{ [ -f "$record" ] && cat "$record"; printf '%s' "$created"; } | sort -u > "$record.new"
mv "$record.new" "$record"
