// Running a built program under strace in the end-to-end tests: where strace is, and the
// sanitizer settings a traced program needs.
#pragma once
#include <stdlib.h>

#include <string>

#include "e2e/tmux_pane.h"

namespace e2e {

// LeakSanitizer cannot work under ptrace: a sanitized build's programs run with leak
// checking off while they are traced, their other sanitizer settings kept.
inline std::string untraced_leak_checks() {
    const char* options = getenv("ASAN_OPTIONS");
    return std::string("ASAN_OPTIONS=") + (options ? std::string(options) + ":" : "") +
           "detect_leaks=0";
}

// strace's host path, empty when it is not installed.
inline std::string strace_path() {
    std::string path = run_shell("command -v strace 2>/dev/null");
    while (!path.empty() && (path.back() == '\n' || path.back() == ' ')) path.pop_back();
    return path;
}

}  // namespace e2e
