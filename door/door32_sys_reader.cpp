// DOOR32.SYS: the comm type on line 1 (0 local, 1 serial, 2 telnet), the speed on line 3,
// the caller's real name on line 6. It gives no town.
#include "door/drop_file.h"
#include "services/channels.h"

namespace {

constexpr int16_t comm_type_line = 1;
constexpr int16_t speed_line = 3;
constexpr int16_t real_name_line = 6;

// The port the record shows for a comm type; another type as the line gives it.
void port_of_comm_type(ByteString& port) {
    if (port == ByteString("0"))
        port = ByteString("LOCAL:");
    else if (port == ByteString("1"))
        port = ByteString("COM:");
    else if (port == ByteString("2"))
        port = ByteString("TELNET:");
}

}  // namespace

void read_door32_sys(int16_t channel, Caller& caller) {
    int16_t lines_read = 0;
    read_line_number(channel, lines_read, comm_type_line, caller.port);
    port_of_comm_type(caller.port);
    read_line_number(channel, lines_read, speed_line, caller.speed);
    read_line_number(channel, lines_read, real_name_line, caller.name);
    caller.town = ByteString();
}
