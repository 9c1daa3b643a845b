#!/bin/sh
# Holds every include of door/, setup/, services/ and platform/ to the dependency rule,
# and the includes among services/ to the call rule written in services/program_frame.h
# ("module: callee ..."), and checks that the call rule has no cycle.
#   door/, setup/     their own headers, services/, <stdint.h> and <stddef.h>
#   services/         services/ as the call rule says, platform/pc.h, <stdint.h>, <stddef.h>
#   platform/pc.h     <stdint.h> and <stddef.h>
#   platform/posix/   (and its rooms drives/ terminal/ process/ hints/) platform/pc.h, its
#                     own headers and system headers; doscmd, a program of its own, also
#                     the version (services/version.h)
#   platform/dos/     platform/pc.h, its own headers, <stdint.h> and <stddef.h>
# Usage: check_service_calls.sh SOURCE_DIR
root=${1:-.}
rules=$(sed -n 's|^//   \([a-z_]*\): *\(.*\)$|\1 \2|p' "$root/services/program_frame.h")
status=0

fail() {
    echo "$*" >&2
    status=1
}

# Every include of a file as written: "dir/name.h" or <name.h>.
includes() { sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*\([<"][^>"]*[>"]\).*/\1/p' "$1"; }

# The sources under a directory of the tree.
sources_under() { find "$root/$1" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.S' \) | sort; }

# Whether the include matches one of the patterns.
allowed() {
    include=$1
    shift
    for pattern in "$@"; do
        # shellcheck disable=SC2254
        case $include in $pattern) return 0 ;; esac
    done
    return 1
}

# Every include of every source under the directory against the patterns.
hold_to() {
    directory=$1
    shift
    for file in $(sources_under "$directory"); do
        for include in $(includes "$file"); do
            allowed "$include" "$@" || fail "$file: may not include $include"
        done
    done
}

freestanding='<stdint.h> <stddef.h>'
# shellcheck disable=SC2086
{
    hold_to door '"door/*.h"' '"services/*.h"' $freestanding
    hold_to setup '"setup/*.h"' '"services/*.h"' $freestanding
    hold_to services '"services/*.h"' '"platform/pc.h"' $freestanding
    hold_to platform/dos '"platform/pc.h"' '"platform/dos/*.h"' $freestanding
}
for include in $(includes "$root/platform/pc.h"); do
    # shellcheck disable=SC2086
    allowed "$include" $freestanding || fail "$root/platform/pc.h: may not include $include"
done
for file in $(sources_under platform/posix); do
    case $file in
    "$root"/platform/posix/doscmd/*) own='"services/version.h"' ;;
    *) own='"platform/pc.h"' ;;
    esac
    for include in $(includes "$file"); do
        allowed "$include" '"platform/pc.h"' '"platform/posix/*.h"' "$own" '<*>' ||
            fail "$file: may not include $include"
    done
done

# The service headers that a file includes, by module name.
included() { sed -n 's|^[[:space:]]*#[[:space:]]*include[[:space:]]*"services/\([a-z_]*\)\.h".*|\1|p' "$1"; }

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
