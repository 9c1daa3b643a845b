// The display's terminal on Linux: which descriptor it is, and one output buffer that
// reaches it in one write per flush.
#pragma once
#include <stddef.h>

namespace posix {

// Standard output when it is a terminal, else the controlling terminal, else -1.
int terminal_fd();
// Queues bytes for the terminal; flush_terminal writes them with one write.
void terminal_write(const char* bytes, size_t count);
void flush_terminal();
// The display's terminal is fd from now on (-1: none, an in-memory screen nobody sees);
// queued bytes are dropped and the display starts afresh. For tests.
void use_terminal(int fd);

}  // namespace posix
