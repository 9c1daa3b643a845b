// Host directories by descriptor: a handle that closes itself, opening and listing with
// EINTR retried, and the status of an entry. The DOS names (dos_paths) walk with them;
// their listings are read in name_listing.
// As everywhere below pc::, a call that fails returns the errno (0 for success).
#pragma once
#include <fcntl.h>
#include <sys/stat.h>

namespace posix {

// An open directory descriptor. A borrowed one (the working directory's AT_FDCWD, a
// drive's root kept for the run) is not closed with the handle.
class DirectoryHandle {
public:
    DirectoryHandle() = default;
    static DirectoryHandle owned(int fd) { return DirectoryHandle(fd, true); }
    static DirectoryHandle borrowed(int fd) { return DirectoryHandle(fd, false); }
    ~DirectoryHandle();
    DirectoryHandle(DirectoryHandle&& other) noexcept;
    DirectoryHandle& operator=(DirectoryHandle&& other) noexcept;
    DirectoryHandle(const DirectoryHandle&) = delete;
    DirectoryHandle& operator=(const DirectoryHandle&) = delete;

    bool is_open() const { return open_; }
    int fd() const { return fd_; }

private:
    DirectoryHandle(int fd, bool owned) : fd_(fd), open_(true), owned_(owned) {}
    void close_owned();

    int fd_ = -1;
    bool open_ = false;
    bool owned_ = false;
};

// openat with EINTR retried, the descriptor in *fd. Returns 0 or the errno.
int open_at(int directory, const char* name, int flags, int* fd, int mode = 0);

// The directory name in directory, for walking on (O_PATH, close-on-exec), in *handle.
// Returns 0 or the errno.
int open_directory_at(int directory, const char* name, DirectoryHandle* handle);

// The status of name in directory, links followed. Returns 0 or the errno; a link whose
// target is missing answers ENOENT with *dangling_link set.
int entry_status(int directory, const char* name, struct stat* status, bool* dangling_link);
// fstatat with an interrupted call made again: 0 or the errno. An empty name with
// AT_EMPTY_PATH gives the status of the descriptor itself.
int status_at(int directory, const char* name, struct stat* status, int flags = 0);
inline int status_of_descriptor(int fd, struct stat* status) {
    return status_at(fd, "", status, AT_EMPTY_PATH);
}

// A file whose owner write bit is clear is read-only, also for root.
inline bool is_read_only(const struct stat& status) { return (status.st_mode & S_IWUSR) == 0; }

}  // namespace posix
