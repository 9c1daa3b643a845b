// The door's command line, read once before anything else runs into one options value:
// the node, the drop file's place, the length of the callers' list and the node whose
// display files hold it. With no switches: node 1, C:DOOR.SYS, one caller, node 1's files.
#pragma once
#include <stdint.h>

#include "services/byte_string.h"

struct DoorOptions {
    uint16_t node = 1;          // -N: the caller's node, 1-999
    ByteString drop_place;      // -D as given (a file or a directory); empty: C:DOOR.SYS
    uint8_t keep = 1;           // -K: the callers the display files list, 1-99
    uint16_t display_node = 0;  // -F: the node whose display files are written; 0: node
};

// The switches of this run. A wrong switch or value is named and ends the program with
// exit code 2 before anything is read or written.
const DoorOptions& door_options();
