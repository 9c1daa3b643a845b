#!/bin/sh
# Compiles tests/compile/byte_string_traps.cpp with TRAP=0 (must compile) and with each
# trap (must not), so a string that can dangle is caught by the compiler.
# Usage: check_compile_traps.sh COMPILER SOURCE_DIR [COMPILER_FLAGS...]
compiler=$1
root=$2
shift 2
source=$root/tests/compile/byte_string_traps.cpp
traps=$(sed -n 's/^#elif TRAP == \([0-9]*\)$/\1/p' "$source")
work=$(mktemp -d "${TMPDIR:-/tmp}/tolva-traps.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT INT TERM
status=0

build() { "$compiler" "$@" -fsyntax-only -I"$root" -DTRAP="$trap_number" "$source" >"$work/log" 2>&1; }

trap_number=0
if ! build "$@"; then
    echo "FAIL: the safe forms do not compile:" >&2
    cat "$work/log" >&2
    status=1
fi
[ -n "$traps" ] || { echo "FAIL: no traps in $source" >&2; status=1; }
for trap_number in $traps; do
    if build "$@"; then
        echo "FAIL: trap $trap_number compiles" >&2
        status=1
    elif ! grep -q "byte_string_traps.cpp:[0-9]*:[0-9]*: error" "$work/log"; then
        echo "FAIL: trap $trap_number fails elsewhere than in the trap:" >&2
        cat "$work/log" >&2
        status=1
    fi
done
exit $status
