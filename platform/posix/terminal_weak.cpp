// Temporary stand-ins for the display's terminal so the platform links while the display
// lands: no terminal, nothing queued. Removed once terminal.cpp is in the tree.
#include "platform/posix/terminal.h"

#define WEAK __attribute__((weak))

namespace posix {
WEAK int terminal_fd() { return -1; }
WEAK void terminal_write(const char*, size_t) {}
WEAK void flush_terminal() {}
}  // namespace posix
