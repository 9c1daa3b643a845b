// Host causes (see host_causes.h).
#include "platform/posix/hints/host_causes.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace posix {
namespace {

constexpr HostCause causes[] = {
    {EMFILE, "EMFILE", "too many open files", "raise the limit of open files (ulimit -n)"},
    {ENFILE, "ENFILE", "too many open files in the system", "end programs that hold many files"},
    {EACCES, "EACCES", "permission denied", nullptr},
    {EPERM, "EPERM", "operation not permitted", nullptr},
    {EROFS, "EROFS", "read-only file system", "mount it for writing"},
    {ELOOP, "ELOOP", "too many levels of symbolic links", "mend the links on the way"},
    {ENAMETOOLONG, "ENAMETOOLONG", "file name too long", nullptr},
    {ENOTDIR, "ENOTDIR", "not a directory", nullptr},
    {ENOENT, "ENOENT", "no such file or directory", nullptr},
    {EIO, "EIO", "input/output error", "check the disk"},
    {ENOSPC, "ENOSPC", "no space left on device", "free space"},
    {EDQUOT, "EDQUOT", "disk quota exceeded", "free space or raise the quota"},
    {ENOMEM, "ENOMEM", "out of memory", nullptr},
    {ENXIO, "ENXIO", "no such device or address", nullptr},
    {ENODEV, "ENODEV", "no such device", nullptr},
    {ETXTBSY, "ETXTBSY", "text file busy", nullptr},
    {EISDIR, "EISDIR", "is a directory", nullptr},
    {ESTALE, "ESTALE", "stale file handle", nullptr},
};

}  // namespace

const HostCause* host_cause(int error) {
    for (const HostCause& cause : causes)
        if (cause.error == error) return &cause;
    return nullptr;
}

// The name of uid in the password file into name (size bytes); false when not found.
// Read directly: a static program has no name service to ask.
bool user_name(uid_t uid, char* name, size_t size) {
    int fd = open("/etc/passwd", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char record[256];  // one line; longer ones are skipped
    size_t length = 0;
    bool found = false, overlong = false;
    char block[512];
    ssize_t got;
    while (!found && (got = read(fd, block, sizeof block)) > 0) {
        for (ssize_t i = 0; i < got && !found; ++i) {
            if (block[i] != '\n') {
                if (length + 1 < sizeof record)
                    record[length++] = block[i];
                else
                    overlong = true;
                continue;
            }
            record[length] = '\0';
            // name:password:uid:...
            char* first = strchr(record, ':');
            char* second = first != nullptr ? strchr(first + 1, ':') : nullptr;
            char* end = nullptr;
            unsigned long value = second != nullptr ? strtoul(second + 1, &end, 10) : 0;
            if (!overlong && end != nullptr && end != second + 1 && *end == ':' && value == uid &&
                size_t(first - record) < size && first != record) {
                memcpy(name, record, size_t(first - record));
                name[first - record] = '\0';
                found = true;
            }
            length = 0;
            overlong = false;
        }
    }
    close(fd);
    return found;
}

}  // namespace posix
