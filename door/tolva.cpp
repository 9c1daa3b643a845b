// TOLVA: the last-caller door, and its own lines of the usage.
#include "door/door.h"
#include "door/door_options.h"
#include "services/program_frame.h"

namespace {

constexpr const char* usage_lines[] = {
    "The last-caller door of a DOS BBS, run after each call. It reads the",
    "caller from C:DOOR.SYS and the sysop's caller name from C:SYSOP.DAT;",
    "for any other caller it erases " DOOR_DISPLAY_PATH ".* through the",
    "command interpreter and writes a record of the caller into " DOOR_DISPLAY_NAME ".CLR",
    "and " DOOR_DISPLAY_NAME ".BBS there.",
    nullptr,
};

}  // namespace

int main() {
    start_program("TOLVA   ", usage_lines, read_door_switches);
    door_main();
}
