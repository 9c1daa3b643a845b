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

// Reads the door's switches, once, as the program frame's switch reader (start_program):
// -N n, -D path, -K k, -F m in any case of the letter, the value attached or as the next
// argument, "/X" too where the host takes it; where the host takes long options also
// --node, --drop-file, --keep, --display-node and --hints=FILE (the host hint's line to
// that file). A wrong switch or value is named and ends the program with exit code 2
// before anything is read or written.
void read_door_switches();

// The switches of this run (after read_door_switches; the defaults without it).
const DoorOptions& door_options();
