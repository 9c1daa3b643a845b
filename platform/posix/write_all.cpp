// The one write loop (see write_all.h).
#include "platform/posix/write_all.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

namespace posix {

namespace {
constexpr int full_wait_ms = 1000;
}

int write_all(int fd, const void* bytes, size_t count, size_t* written) {
    const char* next = static_cast<const char*>(bytes);
    size_t done = 0;
    int error = 0;
    while (done < count) {
        ssize_t got = write(fd, next + done, count - done);
        if (got > 0) {
            done += static_cast<size_t>(got);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else if (got < 0 && errno == EAGAIN) {
            pollfd wait{fd, POLLOUT, 0};
            poll(&wait, 1, full_wait_ms);
        } else {
            error = got < 0 ? errno : ENOSPC;
            break;
        }
    }
    if (written != nullptr) *written = done;
    return error;
}

}  // namespace posix
