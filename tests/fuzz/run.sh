#!/bin/sh
# Builds the fuzz targets with clang and runs each for a bounded time over its seed
# corpus (tests/fuzz/corpus/<target>/, kept unchanged: new inputs go to the build
# directory), JOBS targets at a time. Any crash, hang, leak or sanitizer report fails
# the run.
#   sh tests/fuzz/run.sh BUILD_DIR SECONDS_PER_TARGET
set -eu
source_dir=$(cd "$(dirname "$0")/../.." && pwd)

# One target over its corpus (run by the stage below, one process per target).
run_one() {
    build_dir=$1
    seconds=$2
    seeds=$3
    name=$(basename "$seeds")
    target="$build_dir/fuzz_$name"
    if [ ! -x "$target" ]; then
        echo "fuzz: no target fuzz_$name for the corpus $seeds" >&2
        return 1
    fi
    work="$build_dir/corpus/$name"
    mkdir -p "$work" "$build_dir/artifacts"
    if ! ASAN_OPTIONS=detect_leaks=1:halt_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 \
        -print_final_stats=1 -artifact_prefix="$build_dir/artifacts/$name-" \
        "$work" "$seeds" >"$build_dir/$name.log" 2>&1; then
        echo "fuzz: $name FAILED; see $build_dir/$name.log and $build_dir/artifacts/" >&2
        tail -n 40 "$build_dir/$name.log" >&2
        return 1
    fi
    echo "fuzz: $name for ${seconds}s: $(grep -E '^stat::number_of_executed_units' "$build_dir/$name.log" || true)"
}

if [ "${1:-}" = --one ]; then
    shift
    run_one "$@"
    exit
fi

mkdir -p "$1"
build_dir=$(cd "$1" && pwd)
seconds=${2:?"the seconds per target (make test hands FUZZ_SECONDS)"}
compiler=${FUZZ_CXX:-clang++}

if ! command -v "$compiler" >/dev/null 2>&1; then
    echo "fuzz: $compiler not found; fuzzing skipped" >&2
    exit 0
fi
cmake -S "$source_dir/tests/fuzz" -B "$build_dir" -DCMAKE_CXX_COMPILER="$compiler" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVA_WERROR="${WERROR:-OFF}" >/dev/null
cmake --build "$build_dir" -j "${JOBS:-2}"

# xargs fails (123) when any target failed.
for seeds in "$source_dir"/tests/fuzz/corpus/*/; do printf '%s\n' "$seeds"; done |
    xargs -P "${JOBS:-2}" -I '{}' sh "$0" --one "$build_dir" "$seconds" '{}'
