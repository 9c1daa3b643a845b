// Handles whose file position is known to be the start: opened or made by these calls
// and neither read, written nor moved since, nor shared with a child (which moves the
// position it shares). A seek from there needs no look at the position it starts from.
#pragma once
#include <stdint.h>

namespace posix {

void position_at_start(int fd);      // just opened or made
void position_unknown(uint16_t fd);  // read, written, moved or closed
void positions_unknown();            // a child runs with the open handles
bool is_at_start(uint16_t fd);

}  // namespace posix
