#!/bin/sh
# Names every tool or library that make test (or make bench) needs beyond g++, CMake and
# make and that this machine lacks, then fails; silent when all are there.
#   sh tools/check_tools.sh test|bench
set -u
purpose=${1:-test}
missing=""

need_command() {  # command, what it is for
    command -v "$1" >/dev/null 2>&1 || missing="$missing\n  $1 ($2)"
}

# A header and library that g++ must find: a one-line program compiled and linked.
need_library() {  # name, include line, link flags
    if ! printf '%s\nint main() { return 0; }\n' "$2" |
        ${CXX:-g++} -std=c++20 -x c++ - -o /dev/null $3 >/dev/null 2>&1; then
        missing="$missing\n  $1 (headers and library for g++)"
    fi
}

case "$purpose" in
test)
    need_library GoogleTest '#include <gtest/gtest.h>' '-lgtest -lgtest_main -pthread'
    need_command musl-gcc "the programs' C library (musl-tools)"
    need_command tmux "terminal tests"
    need_command strace "system call tests"
    need_command dosbox "the DOS programs' tests"
    need_command groff "manual page tests"
    need_command zip "the DOS release archive"
    need_command unzip "the DOS release archive test"
    need_command dpkg-deb "the .deb package"
    need_command lintian "the .deb package test"
    need_command readelf "stripped-program test"
    need_command clang-format "the layout check of the sources"
    if command -v clang++ >/dev/null 2>&1; then
        if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
            clang++ -x c++ - -fsanitize=fuzzer,address,undefined -o /dev/null >/dev/null 2>&1; then
            missing="$missing\n  libFuzzer run-time for clang++ (fuzz targets)"
        fi
    else
        missing="$missing\n  clang++ (fuzz targets)"
    fi
    ;;
bench)
    need_library "Google Benchmark" '#include <benchmark/benchmark.h>' '-lbenchmark -pthread'
    ;;
*)
    echo "usage: sh tools/check_tools.sh test|bench" >&2
    exit 2
    ;;
esac

if [ -n "$missing" ]; then
    printf "make %s needs what this machine lacks:%b\n" "$purpose" "$missing" >&2
    echo "On Debian, .ci/run installs all of it (apt-get)." >&2
    exit 1
fi
