// TOLVACFG: the sysop set-up, and its own lines of the usage.
#include "services/program_frame.h"
#include "setup/setup_main.h"

namespace {

constexpr const char* usage_lines[] = {
    "The set-up of the TOLVA door: asks for the sysop's caller name, stores",
    "it as the only line of SYSOP.DAT and appends the start line Tolva to",
    "QDINIT.BAT unless a line there starts the door, both in the current",
    "directory. A break (Ctrl-C) at the prompt ends it with exit code 0 and",
    "an empty SYSOP.DAT.",
    nullptr,
};

}  // namespace

int main() {
    start_program("TOLVACFG", usage_lines);
    setup_main();
}
