#!/bin/sh
# Holds the includes of door/, setup/ and services/ to the call rule written in
# services/program_frame.h ("module: callee ..."), and checks that the rule has no cycle.
# Usage: check_service_calls.sh SOURCE_DIR
root=${1:-.}
rules=$(sed -n 's|^//   \([a-z_]*\): *\(.*\)$|\1 \2|p' "$root/services/program_frame.h")
status=0

fail() {
    echo "$*" >&2
    status=1
}

# The service headers that a file includes, by module name.
included() { sed -n 's|^#include "services/\([a-z_]*\)\.h".*|\1|p' "$1"; }

# The sources a rule line governs.
files_of() {
    case $1 in
    door | setup) ls "$root/$1"/*.cpp "$root/$1"/*.h 2>/dev/null ;;
    *) ls "$root/services/$1.cpp" "$root/services/$1.h" 2>/dev/null ;;
    esac
}

echo "$rules" | {
    while read -r module callees; do
        allowed=" $module byte_string run_time_error program_frame $callees "
        for file in $(files_of "$module"); do
            for header in $(included "$file"); do
                case $allowed in
                *" $header "*) ;;
                *) fail "$file: $module may not call $header" ;;
                esac
            done
        done
    done
    exit $status
} || status=1

for source in "$root"/services/*.cpp; do
    module=$(basename "$source" .cpp)
    echo "$rules" | grep -q "^$module " || fail "$source: no line for $module in the call rule"
done

# The rule's own edges: none may lead back to where it started.
echo "$rules" | awk '{ for (i = 2; i <= NF; ++i) if ($i != "-") print $1, $i }' |
    tsort >/dev/null || fail "the call rule has a cycle"

exit $status
