// TOLVA: the last-caller door, and its own lines of the usage: what it does, then its
// switches as the host's command line takes them.
#include "door/door.h"
#include "door/door_options.h"
#include "services/program_frame.h"
#include "services/usage.h"

namespace {

constexpr const char* door_lines[] = {
    "The last-caller door of a DOS BBS, run after each call. It reads the",
    "caller from C:DOOR.SYS and the sysop's caller name from C:SYSOP.DAT;",
    "for any other caller it erases C:\\QD\\DISPLAY\\QDNODn.* through the",
    "command interpreter and writes a record of the caller into QDNODn.CLR",
    "and QDNODn.BBS there, n the node.",
    "Switches: -N node (1-999, default 1), -D drop file or its directory,",
    "-K callers kept (1-99, default 1), -F display node (default the node);",
    "the letter in any case, its value attached or next.",
    nullptr,
};
constexpr const char* slash_lines[] = {"/X is -X.", nullptr};
constexpr const char* long_option_lines[] = {
    "Long forms: --node=, --drop-file=, --keep=, --display-node=; and",
    "--hints=FILE appends the host hint's line to FILE, not to standard error.",
    nullptr,
};

constexpr int most_lines = 16;

// The door's lines, then those of the switch forms the host takes.
struct UsageLines {
    const char* lines[most_lines];
};

void add_lines(UsageLines& usage, int& count, const char* const* lines) {
    for (; *lines != nullptr && count < most_lines - 1; ++lines) usage.lines[count++] = *lines;
}

UsageLines usage_lines() {
    UsageLines usage{};
    int count = 0;
    add_lines(usage, count, door_lines);
    if (host_takes_slash_switches()) add_lines(usage, count, slash_lines);
    if (host_takes_long_options()) add_lines(usage, count, long_option_lines);
    usage.lines[count] = nullptr;
    return usage;
}

}  // namespace

int main() {
    UsageLines usage = usage_lines();  // lives for the run: main never returns
    start_program("TOLVA   ", usage.lines, read_door_switches);
    door_main();
}
