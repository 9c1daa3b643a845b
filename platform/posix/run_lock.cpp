// The run lock (see run_lock.h). Each distinct root directory is locked once, in the
// order of its device and inode numbers, so that runs whose drive letters name the same
// directories differently still take them in one order and never wait for each other in
// a circle. The descriptors are close-on-exec: a child started meanwhile holds nothing
// and waits for nothing. A root that cannot be opened or locked is run without its lock.
#include "platform/posix/run_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/dos_paths.h"
#include "platform/posix/name_listing.h"
#include "platform/posix/signals.h"

namespace {

using posix::drive_count;

struct LockedRoot {
    dev_t device;
    ino_t inode;
    int fd;
};

LockedRoot roots[drive_count];
int root_count = 0;
bool taken = false;
bool paused = false;
int input_may_wait = -1;  // standard input is no disk file; -1 before the first look

void lock(int fd) {
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {}
}

bool already_listed(const struct stat& info) {
    for (int i = 0; i < root_count; ++i)
        if (roots[i].device == info.st_dev && roots[i].inode == info.st_ino) return true;
    return false;
}

void list_root(const char* host_root) {
    int fd = open(host_root, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info;
    if (fstat(fd, &info) != 0 || already_listed(info)) {
        close(fd);
        return;
    }
    roots[root_count++] = LockedRoot{info.st_dev, info.st_ino, fd};
}

bool comes_before(const LockedRoot& a, const LockedRoot& b) {
    return a.device != b.device ? a.device < b.device : a.inode < b.inode;
}

// The roots in the order of their device and inode numbers (at most 26: an insertion
// sort).
void sort_by_identity() {
    for (int i = 1; i < root_count; ++i) {
        LockedRoot next = roots[i];
        int at = i;
        for (; at > 0 && comes_before(next, roots[at - 1]); --at) roots[at] = roots[at - 1];
        roots[at] = next;
    }
}

}  // namespace

namespace posix {

void take_run_lock() {
    if (taken) return;
    taken = true;
    for (uint8_t drive = 0; drive < drive_count; ++drive)
        if (const char* host_root = drive_root(drive)) list_root(host_root);
    sort_by_identity();
    for (int i = 0; i < root_count; ++i) lock(roots[i].fd);
}

void pause_run_lock() {
    if (!taken || paused) return;
    paused = true;
    forget_listings();      // other runs may change the directories meanwhile
    settle_dispositions();  // the program waits: what was given back counts now
    for (int i = root_count - 1; i >= 0; --i) flock(roots[i].fd, LOCK_UN);
}

void resume_run_lock() {
    if (!paused) return;
    paused = false;
    for (int i = 0; i < root_count; ++i) lock(roots[i].fd);
}

void wait_for_standard_input() {
    if (!taken) return;
    if (input_may_wait < 0) {
        struct stat info;
        input_may_wait = fstat(0, &info) == 0 && !S_ISREG(info.st_mode) ? 1 : 0;
    }
    if (input_may_wait == 0) return;
    pollfd watched{0, POLLIN, 0};
    if (poll(&watched, 1, 0) != 0) return;  // a byte, an end, or an error: no wait
    pause_run_lock();
    while (poll(&watched, 1, -1) < 0 && errno == EINTR && !termination_pending()) {}
    resume_run_lock();
}

}  // namespace posix
