// CHAIN.TXT (WWIV): the caller's real name on line 3, the speed on line 20 ("KB" for a
// local logon), the port number on line 21, shown as COMn:. It gives no town.
#include "door/drop_file.h"
#include "services/channels.h"

namespace {

constexpr int16_t real_name_line = 3;
constexpr int16_t speed_line = 20;
constexpr int16_t port_line = 21;

}  // namespace

void read_chain_txt(int16_t channel, Caller& caller) {
    int16_t lines_read = 0;
    read_line_number(channel, lines_read, real_name_line, caller.name);
    read_line_number(channel, lines_read, speed_line, caller.speed);
    ByteString port_number;
    read_line_number(channel, lines_read, port_line, port_number);
    caller.port = ByteString("COM");
    caller.port.append(port_number);
    caller.port.append(ByteString(":"));
    caller.town = ByteString();
}
