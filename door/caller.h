// The caller as one drop-file reader found it: what the sysop check and the display
// files are made from.
#pragma once
#include <stdint.h>

#include "services/byte_string.h"

struct Caller {
    uint16_t node;     // the node the caller is on
    ByteString port;   // "COM1:", "TELNET:", "LOCAL:" ... as the record shows it
    ByteString speed;  // the connection speed as the drop file gives it
    ByteString name;   // the name the sysop is recognised by
    ByteString town;   // where the caller is from; empty where the form has none
};
