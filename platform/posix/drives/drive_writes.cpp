// Writing opens inside the mapped drives (see drive_writes.h). A directory is inside
// when walking up its ".." entries meets a drive's root (device and inode numbers)
// before the host's root; links on the way do not matter, as the walk goes through the
// directories that really hold it.
#include "platform/posix/drives/drive_writes.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/drives/dos_paths.h"
#include "platform/posix/drives/host_directory.h"

namespace {

constexpr int drive_count = 26;
constexpr int link_hops = 8;       // links in a row followed at a name
constexpr int depth_limit = 4096;  // directories walked up before giving up

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The status of an open directory (AT_FDCWD included).
bool status_of(int directory, struct stat* status) {
    int error = posix::status_of_descriptor(directory, status);
    errno = error;
    return error == 0;
}

// The status of every mapped drive's root that is there: their count, or -errno when one
// cannot be had.
int drive_roots(struct stat (&roots)[drive_count]) {
    int count = 0;
    for (uint8_t drive = 0; drive < drive_count; ++drive) {
        const char* root = posix::drive_root(drive);
        if (root == nullptr) continue;
        int error = posix::status_at(AT_FDCWD, root, &roots[count]);
        if (error == 0)
            ++count;
        else if (error != ENOENT && error != ENOTDIR)
            return -error;
    }
    return count;
}

bool is_root(const struct stat& here, const struct stat (&roots)[drive_count], int count) {
    for (int i = 0; i < count; ++i)
        if (same_file(here, roots[i])) return true;
    return false;
}

// 0 when the directory lies inside a drive, EXDEV when outside, else the errno of a
// status or open on the way up (the answer cannot be told: nothing is opened). Each
// directory's ".." is looked at before it is opened: the one that is a root is not.
int inside_drives(int directory) {
    struct stat roots[drive_count];
    int count = drive_roots(roots);
    if (count < 0) return -count;
    struct stat here;
    if (!status_of(directory, &here)) return errno;
    if (is_root(here, roots, count)) return 0;
    int walked = -1;  // the directory reached, owned
    int answer = EXDEV;
    for (int depth = 1; depth < depth_limit; ++depth) {
        int at = walked >= 0 ? walked : directory;
        struct stat parent;
        int error = posix::status_at(at, "..", &parent);
        if (error != 0) answer = error;
        if (error == 0 && is_root(parent, roots, count)) answer = 0;
        if (answer != EXDEV || same_file(parent, here)) break;
        int above;
        error = posix::open_at(at, "..", O_PATH | O_DIRECTORY | O_CLOEXEC, &above);
        if (walked >= 0) close(walked);
        walked = above;
        if (above < 0) {
            answer = error;
            break;
        }
        here = parent;
    }
    if (walked >= 0) close(walked);
    return answer;
}

// Where a link at name points, split into its directory (opened, owned: *directory) and
// its last component (into leaf). Returns 0 or the errno.
int follow_link(int at, const char* name, int* directory, char (&leaf)[PATH_MAX]) {
    char target[PATH_MAX];
    ssize_t length = readlinkat(at, name, target, sizeof target - 1);
    if (length < 0) return errno == EINVAL ? EAGAIN : errno;  // no link any more
    target[length] = '\0';
    char* slash = strrchr(target, '/');
    const char* base = slash == nullptr ? target : slash + 1;
    strcpy(leaf, base);
    const char* way = ".";
    if (slash == target) way = "/";
    if (slash != nullptr && slash != target) {
        *slash = '\0';
        way = target;
    }
    return posix::open_at(at, way, O_PATH | O_DIRECTORY | O_CLOEXEC, directory);
}

int open_flags(int access, posix::WriteTarget target, bool create) {
    int flags = access | O_NOFOLLOW | O_NOCTTY;
    if (target == posix::WriteTarget::new_file || create) flags |= O_CREAT | O_EXCL;
    return flags;
}

}  // namespace

namespace posix {

int directory_inside_drives(int directory) { return inside_drives(directory); }

int open_inside_drives(int directory, const char* name, int access, WriteTarget target, int* fd) {
    char leaf[PATH_MAX];
    if (strlen(name) >= sizeof leaf) return ENAMETOOLONG;
    strcpy(leaf, name);
    int at = directory;
    int owned = -1;  // a link's directory
    int result = ELOOP;
    bool create = false;  // the name's target is missing: make it
    for (int step = 0; step < 2 * link_hops + 2; ++step) {
        result = inside_drives(at);
        if (result != 0) break;
        result = open_at(at, leaf, open_flags(access, target, create), fd, 0666);
        if (result == ENOENT && target == WriteTarget::existing_or_new && !create) {
            create = true;  // missing here: created in this directory, never over a file
            continue;
        }
        bool is_link = result == ELOOP || (result == EEXIST && create);
        if (!is_link || target == WriteTarget::new_file) break;
        create = false;
        int next = -1;
        int error = follow_link(at, leaf, &next, leaf);
        if (error == EAGAIN) continue;  // replaced since: opened again
        result = error;
        if (error != 0) break;
        if (owned >= 0) close(owned);
        owned = at = next;
        result = ELOOP;
    }
    if (owned >= 0) close(owned);
    return result;
}

}  // namespace posix
