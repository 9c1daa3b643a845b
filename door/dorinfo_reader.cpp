// DORINFOn.DEF: the port on line 4 (COM0 for a local logon), the speed on line 5 as the
// number before " BAUD" ("38400 BAUD,N,8,1"), the caller's first and last name on lines
// 7 and 8, the town on line 9.
#include "door/drop_file.h"
#include "services/channels.h"

namespace {

constexpr int16_t port_line = 4;
constexpr int16_t speed_line = 5;
constexpr int16_t first_name_line = 7;
constexpr int16_t last_name_line = 8;
constexpr int16_t town_line = 9;

// The line up to " BAUD" where it has one; else the line as it stands.
void keep_number_before_baud(ByteString& speed) {
    const ByteString baud(" BAUD");
    for (int16_t at = 0; at + baud.length() <= speed.length(); ++at) {
        bool found = true;
        for (int16_t i = 0; i < baud.length() && found; ++i) {
            uint8_t byte = speed[at + i];
            if (byte >= 'a' && byte <= 'z') byte -= 'a' - 'A';
            found = byte == baud[i];
        }
        if (found) {
            speed = ByteString::part_of(speed, 0, at);
            return;
        }
    }
}

}  // namespace

void read_dorinfo(int16_t channel, Caller& caller) {
    int16_t lines_read = 0;
    read_line_number(channel, lines_read, port_line, caller.port);
    mend_com_port(caller.port);
    read_line_number(channel, lines_read, speed_line, caller.speed);
    keep_number_before_baud(caller.speed);
    read_line_number(channel, lines_read, first_name_line, caller.name);
    ByteString last_name;
    read_line_number(channel, lines_read, last_name_line, last_name);
    if (!caller.name.empty() && !last_name.empty()) caller.name.append(ByteString(" "));
    caller.name.append(last_name);
    read_line_number(channel, lines_read, town_line, caller.town);
}
