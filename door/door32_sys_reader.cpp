// DOOR32.SYS: the comm type on line 1 (0 local, 1 serial, 2 telnet), the speed on line 3,
// the caller's real name on line 6. It gives no town.
#include "door/drop_file.h"

namespace {

constexpr LineOfForm door32_sys_lines[] = {
    {1, LineUse::comm_type},
    {3, LineUse::speed},
    {6, LineUse::name},
};

}  // namespace

void read_door32_sys(int16_t channel, Caller& caller) {
    read_lines_of_form(channel, door32_sys_lines, caller);
}
