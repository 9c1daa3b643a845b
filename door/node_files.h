// The display files of a node, named at run time from its number: QDNODm.CLR and
// QDNODm.BBS in C:\QD\DISPLAY, the side names QDNEWm.CLR and QDNEWm.BBS that new files
// are written under before they take the display names, and the ERASE command that
// clears the display files (and never the side files).
#pragma once
#include <stdint.h>

#include "door/door_options.h"
#include "services/byte_string.h"

// A node number as decimal digits ("12"), NUL-terminated.
struct NodeNumber {
    char digits[6];
};
NodeNumber node_number(uint16_t node);

struct NodeFiles {
    char name[12];           // "QDNOD12"
    char clr[32];            // "C:\QD\DISPLAY\QDNOD12.CLR"
    char bbs[32];            // "C:\QD\DISPLAY\QDNOD12.BBS"
    char side_clr[32];       // "C:\QD\DISPLAY\QDNEW12.CLR"
    char side_bbs[32];       // "C:\QD\DISPLAY\QDNEW12.BBS"
    char erase_command[40];  // "ERASE C:\QD\DISPLAY\QDNOD12.*"
};

// The files of the display node: -F's node, or the caller's node without it.
NodeFiles node_files(const DoorOptions& options);

// The text as a view for the one call it is handed to.
inline ByteView text_view(const char* text) {
    int16_t length = 0;
    while (text[length] != 0) ++length;
    return ByteView(reinterpret_cast<const uint8_t*>(text), length);
}
