// CHAIN.TXT (WWIV): the caller's real name on line 3, the speed on line 20 ("KB" for a
// local logon), the port number on line 21, shown as COMn:. It gives no town.
#include "door/drop_file.h"

namespace {

constexpr LineOfForm chain_txt_lines[] = {
    {3, LineUse::name},
    {20, LineUse::speed},
    {21, LineUse::port_number},
};

}  // namespace

void read_chain_txt(int16_t channel, Caller& caller) {
    read_lines_of_form(channel, chain_txt_lines, caller);
}
