#!/bin/sh
# The include rule check on copies of the tree: it passes on the tree as it is, and fails,
# naming the file, for each planted include that breaks the rule.
# Usage: check_service_calls_test.sh SOURCE_DIR
root=${1:-.}
check=$root/tests/check_service_calls.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/tolva-include-rule.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT INT TERM
status=0

fail() {
    echo "FAIL: $*" >&2
    status=1
}

# A copy of the layers the check reads, in its own directory.
copy_tree() {
    mkdir -p "$1"
    cp -R "$root/door" "$root/setup" "$root/services" "$root/platform" "$1/"
}

copy_tree "$work/as_it_is"
sh "$check" "$work/as_it_is" 2>"$work/errors" || fail "the tree as it is: $(cat "$work/errors")"

# Each case in a copy of its own, all at once: the check ends with its status in
# case<n>/status and its report in case<n>/errors.
cases=$(cat <<'EOF_CASES'
services/console.cpp|"platform/posix/terminal/terminal.h"
services/channels.h|"platform/dos/dos_calls.h"
services/usage.cpp|"door/door.h"
services/clock.cpp|"services/channels.h"
services/console.cpp|<stdio.h>
door/door_main.cpp|"platform/pc.h"
door/door.h|"setup/setup_main.h"
setup/setup_main.cpp|"platform/posix/process/system.h"
setup/tolvacfg.cpp|<string>
platform/pc.h|"services/byte_string.h"
platform/pc.h|<string.h>
platform/posix/drives/files.cpp|"platform/dos/dos_calls.h"
platform/posix/terminal/terminal.h|"services/console.h"
platform/posix/hints/host_hints.cpp|"services/messages.h"
platform/posix/process/execute.cpp|"door/door.h"
platform/posix/write_all.cpp|"services/statement.h"
platform/posix/drives/files.cpp|"services/version.h"
platform/dos/files.cpp|"platform/posix/drives/dos_paths.h"
platform/dos/video.cpp|"services/console.h"
platform/dos/memory.cpp|<stdlib.h>
EOF_CASES
)
number=0
echo "$cases" | {
    while IFS='|' read -r file include; do
        number=$((number + 1))
        (
            tree=$work/case$number
            copy_tree "$tree"
            printf '#include %s\n' "$include" >>"$tree/$file"
            sh "$check" "$tree" 2>"$tree/errors"
            echo $? >"$tree/status"
        ) &
    done
    wait
}

number=0
echo "$cases" | {
    while IFS='|' read -r file include; do
        number=$((number + 1))
        tree=$work/case$number
        if [ "$(cat "$tree/status" 2>/dev/null)" = 0 ]; then
            fail "$file with $include passed"
        elif ! grep -qF "$tree/$file: " "$tree/errors"; then
            fail "$file with $include: the report does not name the file: $(cat "$tree/errors")"
        fi
    done
    exit $status
} || status=1

exit $status
