// The one loop that writes a run of bytes out on Linux.
#pragma once
#include <stddef.h>

namespace posix {

// Writes count bytes to fd, as many writes as it takes: a write cut short by a signal is
// made again, a descriptor that is full (EAGAIN) is waited for. Returns 0, or the errno
// that stopped it (EPIPE for a write that took nothing); *written (when given) tells how
// many bytes went out.
int write_all(int fd, const void* bytes, size_t count, size_t* written = nullptr);

}  // namespace posix
