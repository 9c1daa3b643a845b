// DORINFOn.DEF: the port on line 4 (COM0 for a local logon), the speed on line 5 as the
// number before " BAUD" ("38400 BAUD,N,8,1"), the caller's first and last name on lines
// 7 and 8, the town on line 9.
#include "door/drop_file.h"

namespace {

constexpr LineOfForm dorinfo_lines[] = {
    {4, LineUse::port},      {5, LineUse::speed_word}, {7, LineUse::name},
    {8, LineUse::last_name}, {9, LineUse::town},
};

}  // namespace

void read_dorinfo(int16_t channel, Caller& caller) {
    read_lines_of_form(channel, dorinfo_lines, caller);
}
