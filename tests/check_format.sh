#!/bin/sh
# The sources follow .clang-format: names every C and C++ file that clang-format would
# change, and fails when there is one. The files are checked in parallel, one batch per
# processor this may use.
#   sh check_format.sh SOURCE_DIR
root=${1:-.}
cd "$root" || exit 1
unformatted=$(find door setup services platform tests bench \
    \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -not -path 'tests/fuzz/corpus/*' -print |
    xargs -n 8 -P "$(nproc)" sh -c \
        'for file; do clang-format --dry-run -Werror "$file" >/dev/null 2>&1 || echo "$file"; done' sh |
    sort)
[ -z "$unformatted" ] && exit 0
echo "not laid out as .clang-format says (clang-format -i FILE):" >&2
echo "$unformatted" >&2
exit 1
