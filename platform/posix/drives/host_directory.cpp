// Host directories by descriptor (see host_directory.h).
#include "platform/posix/drives/host_directory.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

namespace posix {

DirectoryHandle::~DirectoryHandle() { close_owned(); }

DirectoryHandle::DirectoryHandle(DirectoryHandle&& other) noexcept
    : fd_(other.fd_), open_(other.open_), owned_(other.owned_) {
    other.open_ = false;
    other.owned_ = false;
}

DirectoryHandle& DirectoryHandle::operator=(DirectoryHandle&& other) noexcept {
    if (this == &other) return *this;
    close_owned();
    fd_ = other.fd_;
    open_ = other.open_;
    owned_ = other.owned_;
    other.open_ = false;
    other.owned_ = false;
    return *this;
}

void DirectoryHandle::close_owned() {
    // Linux frees the descriptor even when close reports EINTR.
    if (open_ && owned_) close(fd_);
    open_ = false;
    owned_ = false;
}

int open_at(int directory, const char* name, int flags, int* fd, int mode) {
    do *fd = openat(directory, name, flags, mode);
    while (*fd < 0 && errno == EINTR);
    return *fd < 0 ? errno : 0;
}

int open_directory_at(int directory, const char* name, DirectoryHandle* handle) {
    int fd;
    int error = open_at(directory, name, O_PATH | O_DIRECTORY | O_CLOEXEC, &fd);
    *handle = error != 0 ? DirectoryHandle() : DirectoryHandle::owned(fd);
    return error;
}

int status_at(int directory, const char* name, struct stat* status, int flags) {
    int error;
    do error = fstatat(directory, name, status, flags) == 0 ? 0 : errno;
    while (error == EINTR);
    return error;
}

int entry_status(int directory, const char* name, struct stat* status, bool* dangling_link) {
    *dangling_link = false;
    int error = status_at(directory, name, status);
    if (error == 0) return 0;
    struct stat link;
    if (error == ENOENT && status_at(directory, name, &link, AT_SYMLINK_NOFOLLOW) == 0)
        *dangling_link = S_ISLNK(link.st_mode);
    return error;
}

}  // namespace posix
