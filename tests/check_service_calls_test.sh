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

# A fresh copy of the layers the check reads.
copy_tree() {
    rm -rf "$work/tree"
    mkdir -p "$work/tree"
    cp -R "$root/door" "$root/setup" "$root/services" "$root/platform" "$work/tree/"
}

copy_tree
sh "$check" "$work/tree" 2>"$work/errors" || fail "the tree as it is: $(cat "$work/errors")"

# file in the copy | the include planted in it
while IFS='|' read -r file include; do
    copy_tree
    printf '#include %s\n' "$include" >>"$work/tree/$file"
    if sh "$check" "$work/tree" 2>"$work/errors"; then
        fail "$file with $include passed"
    elif ! grep -qF "$file" "$work/errors"; then
        fail "$file with $include: the report does not name the file: $(cat "$work/errors")"
    fi
done <<'EOF_CASES'
services/console.cpp|"platform/posix/terminal.h"
services/channels.h|"platform/dos/dos_calls.h"
services/usage.cpp|"door/door.h"
services/clock.cpp|"services/channels.h"
services/console.cpp|<stdio.h>
door/door_main.cpp|"platform/pc.h"
door/door.h|"setup/setup_main.h"
setup/setup_main.cpp|"platform/posix/system.h"
setup/tolvacfg.cpp|<string>
platform/pc.h|"services/byte_string.h"
platform/pc.h|<string.h>
platform/posix/files.cpp|"platform/dos/dos_calls.h"
platform/posix/terminal.h|"services/console.h"
platform/posix/files.cpp|"services/version.h"
platform/dos/files.cpp|"platform/posix/dos_paths.h"
platform/dos/video.cpp|"services/console.h"
platform/dos/memory.cpp|<stdlib.h>
EOF_CASES

exit $status
