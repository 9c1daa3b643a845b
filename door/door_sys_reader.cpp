// DOOR.SYS, read item by item as the door always has: the port on line 1, the speed on
// line 2, the caller's name on line 10 and the town on line 11.
#include "door/drop_file.h"
#include "services/channels.h"

namespace {

// The items between the speed and the name: lines 3 to 9 (the second port, the
// parameters, the node, the printer, the page bell, the alarm), one item each.
constexpr int skipped_items = 7;

}  // namespace

void read_door_sys(int16_t channel, Caller& caller) {
    read_item(channel, caller.port);
    read_item(channel, caller.speed);
    ByteString skipped;
    for (int item = 1; item <= skipped_items; ++item) read_item(channel, skipped);
    read_item(channel, caller.name);
    read_item(channel, caller.town);
    mend_com_port(caller.port);
}
