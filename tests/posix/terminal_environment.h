// The environment entries that tell the terminal's kind (locale, TERM, NO_COLOR), set for
// one test and put back as they were afterwards; the terminal's kind is read again.
#pragma once
#include <stdlib.h>

#include <map>
#include <optional>
#include <string>

#include "platform/posix/terminal/terminal_kind.h"

namespace posix_test {

class TerminalEnvironment {
public:
    // Entries not given are removed; std::nullopt removes one too.
    explicit TerminalEnvironment(const std::map<std::string, std::optional<std::string>>& entries =
                                     {{"LANG", "C.UTF-8"}, {"TERM", "xterm"}}) {
        for (const char* name : names) {
            const char* value = getenv(name);
            if (value != nullptr) saved_[name] = value;
            unsetenv(name);
        }
        for (const auto& [name, value] : entries)
            if (value) setenv(name.c_str(), value->c_str(), 1);
        posix::forget_terminal_kind();
    }
    ~TerminalEnvironment() {
        for (const char* name : names) unsetenv(name);
        for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
        posix::forget_terminal_kind();
    }
    TerminalEnvironment(const TerminalEnvironment&) = delete;
    TerminalEnvironment& operator=(const TerminalEnvironment&) = delete;

private:
    static constexpr const char* names[] = {"LANG", "LC_ALL", "LC_CTYPE", "TERM", "NO_COLOR"};
    std::map<std::string, std::string> saved_;
};

}  // namespace posix_test
