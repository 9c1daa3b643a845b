// The run lock (see run_lock.h). Each distinct root directory is locked once, in the
// order of its device and inode numbers, so that runs whose drive letters name the same
// directories differently still take them in one order and never wait for each other in
// a circle. The lock files are opened close-on-exec and locked with process locks: a
// child started meanwhile holds nothing and waits for nothing, and F_GETLK names the
// holder's process. A wait tries again every few milliseconds, so a termination signal
// (which interrupts the sleep) ends it at once: the program ends killed by that signal.
#include "platform/posix/drives/run_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/pc.h"
#include "platform/posix/drives/dos_paths.h"
#include "platform/posix/drives/host_directory.h"
#include "platform/posix/drives/name_listing.h"
#include "platform/posix/fixed_text.h"
#include "platform/posix/hints/host_causes.h"
#include "platform/posix/process/command_line.h"
#include "platform/posix/process/signals.h"
#include "platform/posix/write_all.h"

namespace {

using posix::drive_count;
constexpr char lock_name[] = ".tolva.lock";
constexpr long notice_after_ms = 1000;
constexpr long longest_pause_ms = 20;
constexpr uint8_t lock_timeout_exit_code = 255;

struct LockedRoot {
    dev_t device;
    ino_t inode;
    int root_fd;  // the root directory, where the lock file's name is looked at again
    int fd;       // the lock file
    char letter;  // the first drive letter that names the root
};

// The identity of each root's lock file, as its descriptor's status told at its open: by
// the root's place in roots, apart so that roots stays among the small statics.
struct HeldFile {
    dev_t device;
    ino_t inode;
};

LockedRoot roots[drive_count];
HeldFile held_files[drive_count];
int root_count = 0;
bool taken = false;
bool paused = false;
int input_may_wait = -1;  // standard input is no disk file; -1 before the first look

long now_ms() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

void pause_ms(long milliseconds) {
    timespec pause{0, milliseconds * 1000000};
    nanosleep(&pause, nullptr);  // a signal cuts it short
}

using LockText = posix::FixedText<2 * PATH_MAX>;

// "lock file /srv/bbs/.tolva.lock of drive C, held by process 42".
void describe(LockText& text, const LockedRoot& root, pid_t holder) {
    const char* host_root = posix::drive_root(static_cast<uint8_t>(root.letter - 'A'));
    if (host_root == nullptr) host_root = "";
    text.append("lock file ").append(host_root);
    if (text.back() != '/') text.append('/');
    text.append(lock_name).append(" of drive ").append(root.letter);
    if (holder > 0) posix::append_decimal(text.append(", held by process "), holder);
}

pid_t holder_of(int fd) {
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    if (fcntl(fd, F_GETLK, &probe) != 0 || probe.l_type == F_UNLCK) return 0;
    return probe.l_pid;
}

// The line to standard error, in one write.
void write_line(const LockText& line) {
    size_t written;
    posix::write_all(2, line.c_str(), line.size(), &written);
}

void say_waiting(const LockedRoot& root) {
    LockText line;
    line.append(posix::program_name()).append(": waiting for the ");
    describe(line, root, holder_of(root.fd));
    write_line(line.append('\n'));
}

[[noreturn]] void end_for_lock(const LockedRoot& root) {
    LockText line;
    line.append(posix::program_name()).append(": another run kept the ");
    describe(line, root, holder_of(root.fd));
    posix::append_decimal(line.append(" for "), posix::lock_wait_limit_seconds);
    line.append(" seconds; nothing was done: end the run that holds it, or try again\n");
    write_line(line);
    pc::exit_program(lock_timeout_exit_code);
}

bool try_lock(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return fcntl(fd, F_SETLK, &lock) == 0;
}

// Waits for the lock of a root: true when taken, false when a termination signal came.
bool lock(const LockedRoot& root) {
    long started = now_ms();
    long pause = 1;
    bool said = false;
    while (!try_lock(root.fd)) {
        if (errno != EACCES && errno != EAGAIN && errno != EINTR) return true;  // no lock here
        if (posix::termination_pending()) return false;
        long waited = now_ms() - started;
        if (waited >= posix::lock_wait_limit_seconds * 1000L) end_for_lock(root);
        if (waited >= notice_after_ms && !said) {
            say_waiting(root);
            said = true;
        }
        pause_ms(pause);
        if (pause < longest_pause_ms) pause *= 2;
    }
    return true;
}

void unlock(int fd) {
    struct flock lock {};
    lock.l_type = F_UNLCK;
    lock.l_whence = SEEK_SET;
    fcntl(fd, F_SETLK, &lock);
}

// Read and write for each class (owner, group, others) that may write the root.
mode_t lock_mode(const struct stat& root) {
    mode_t mode = 0;
    if (root.st_mode & S_IWUSR) mode |= S_IRUSR | S_IWUSR;
    if (root.st_mode & S_IWGRP) mode |= S_IRGRP | S_IWGRP;
    if (root.st_mode & S_IWOTH) mode |= S_IROTH | S_IWOTH;
    return mode;
}

// Why a lock file cannot be held: an errno of its open, or (not_a_file) its kind.
struct LockTrouble {
    int error;          // 0 when opened
    bool made;          // the failing call was the create (the name was missing)
    mode_t not_a_file;  // the file type of an entry that is no regular file, else 0
};

// The root's lock file, made when missing: its descriptor, or -1 with the trouble. An
// existing file is opened as it is; only a missing name is made, by an exclusive create.
// The identity of the file opened goes into *held.
int open_lock_file(int root_fd, const struct stat& root, LockTrouble& trouble, struct stat* held) {
    constexpr int flags = O_RDWR | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    trouble = LockTrouble{EAGAIN, false, 0};
    for (int attempt = 0; attempt < 3; ++attempt) {
        int fd = openat(root_fd, lock_name, flags);
        trouble.made = false;
        if (fd < 0 && errno == ENOENT) {
            fd = openat(root_fd, lock_name, flags | O_CREAT | O_EXCL, 0);
            trouble.made = fd >= 0 || errno != EEXIST;
            if (fd < 0 && errno == EEXIST) continue;  // made since: opened as it is
            if (fd >= 0) {
                // Made here: the drive's own permissions, whatever the umask.
                if (fchown(fd, static_cast<uid_t>(-1), root.st_gid) != 0) {}
                fchmod(fd, lock_mode(root));
            }
        }
        if (fd < 0) {
            trouble.error = errno;
            // A link at the name is never followed: its kind is told as such.
            struct stat status;
            if (errno == ELOOP &&
                posix::status_at(root_fd, lock_name, &status, AT_SYMLINK_NOFOLLOW) == 0)
                trouble.not_a_file = status.st_mode & S_IFMT;
            if (errno == EISDIR) trouble.not_a_file = S_IFDIR;
            return -1;
        }
        if (posix::status_of_descriptor(fd, held) != 0 || !S_ISREG(held->st_mode)) {
            trouble.error = EINVAL;
            trouble.not_a_file = held->st_mode & S_IFMT;
            close(fd);
            return -1;
        }
        trouble.error = 0;
        return fd;
    }
    return -1;
}

const char* kind_name(mode_t type) {
    switch (type) {
    case S_IFDIR: return "a directory";
    case S_IFIFO: return "a FIFO";
    case S_IFLNK: return "a symbolic link";
    case S_IFSOCK: return "a socket";
    default: return "a device";
    }
}

// The cause and its fix, after the lock file's description.
void add_trouble(LockText& line, const LockTrouble& trouble) {
    if (trouble.not_a_file != 0) {
        line.append(": it is ").append(kind_name(trouble.not_a_file));
        line.append(", not a file; remove it (the next run makes the file anew)");
        return;
    }
    const posix::HostCause* cause = posix::host_cause(trouble.error);
    line.append(trouble.made ? ": cannot make it: " : ": cannot open it: ");
    if (cause != nullptr) {
        line.append(cause->text).append(" (").append(cause->name).append(')');
    } else {
        posix::append_decimal(line.append("error "), trouble.error);
    }
    if (trouble.error == EACCES || trouble.error == EPERM) {
        posix::append_decimal(line.append("; make it ahead for the user the runs have (uid "),
                              static_cast<long>(geteuid()));
        line.append(
            "): create it there, give it to that user and let only that user read "
            "and write it (chmod 600; 660 for a group of such users)");
    } else if (cause != nullptr && cause->fix != nullptr) {
        line.append("; ").append(cause->fix);
    }
}

// No run goes on without the lock of a drive that it may write on.
[[noreturn]] void end_without_lock(const char* host_root, char letter, const LockTrouble& trouble) {
    LockText line;
    line.append(posix::program_name()).append(": cannot hold the lock file ").append(host_root);
    if (line.back() != '/') line.append('/');
    line.append(lock_name).append(" of drive ").append(letter);
    add_trouble(line, trouble);
    line.append("; nothing was done\n");
    write_line(line);
    pc::exit_program(lock_timeout_exit_code);
}

bool already_listed(const struct stat& info) {
    for (int i = 0; i < root_count; ++i)
        if (roots[i].device == info.st_dev && roots[i].inode == info.st_ino) return true;
    return false;
}

bool is_host_root(const struct stat& info) {
    struct stat host_root;
    return posix::status_at(AT_FDCWD, "/", &host_root) == 0 && host_root.st_dev == info.st_dev &&
           host_root.st_ino == info.st_ino;
}

// A root that cannot be opened has nothing a run could write; nor has a drive on a
// read-only file system: neither needs a lock. Any other root whose lock file cannot be
// held ends the run before it does anything.
void list_root(const char* host_root, char letter) {
    int root_fd = openat(AT_FDCWD, host_root, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root_fd < 0) return;
    struct stat info;
    if (posix::status_of_descriptor(root_fd, &info) != 0 || already_listed(info) ||
        is_host_root(info)) {
        close(root_fd);
        return;
    }
    LockTrouble trouble;
    struct stat held;
    int fd = open_lock_file(root_fd, info, trouble, &held);
    if (fd < 0 && trouble.error == EROFS && trouble.not_a_file == 0) {
        close(root_fd);
        return;
    }
    if (fd < 0) end_without_lock(host_root, letter, trouble);
    held_files[root_count] = HeldFile{held.st_dev, held.st_ino};
    roots[root_count++] = LockedRoot{info.st_dev, info.st_ino, root_fd, fd, letter};
}

HeldFile& held_of(const LockedRoot& root) { return held_files[&root - roots]; }

// True when the lock file's name in the root still names the file that fd locks.
bool still_named(const LockedRoot& root) {
    struct stat named;
    return posix::status_at(root.root_fd, lock_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           named.st_dev == held_of(root).device && named.st_ino == held_of(root).inode;
}

// The lock file that the name now names, in place of the one renamed or removed.
void reopen(LockedRoot& root) {
    struct stat info, held;
    LockTrouble trouble{EBADF, false, 0};
    int fd = posix::status_of_descriptor(root.root_fd, &info) == 0
                 ? open_lock_file(root.root_fd, info, trouble, &held)
                 : -1;
    const char* host_root = posix::drive_root(static_cast<uint8_t>(root.letter - 'A'));
    if (fd < 0) end_without_lock(host_root != nullptr ? host_root : "", root.letter, trouble);
    close(root.fd);  // its lock goes with it
    root.fd = fd;
    held_of(root) = HeldFile{held.st_dev, held.st_ino};
}

bool comes_before(const LockedRoot& a, const LockedRoot& b) {
    return a.device != b.device ? a.device < b.device : a.inode < b.inode;
}

// The roots in the order of their device and inode numbers (at most 26: an insertion
// sort).
void sort_by_identity() {
    for (int i = 1; i < root_count; ++i) {
        LockedRoot next = roots[i];
        HeldFile next_held = held_files[i];
        int at = i;
        for (; at > 0 && comes_before(next, roots[at - 1]); --at) {
            roots[at] = roots[at - 1];
            held_files[at] = held_files[at - 1];
        }
        roots[at] = next;
        held_files[at] = next_held;
    }
}

// Every root's lock in order, each on the file its name names once locked (a lock file
// renamed away or replaced is taken anew). A termination signal during the wait ends the
// program as that signal does, with nothing more written.
constexpr int name_checks = 8;

void lock_all() {
    for (int i = 0; i < root_count; ++i) {
        for (int check = 0;; ++check) {
            if (!lock(roots[i])) pc::exit_program(lock_timeout_exit_code);
            if (still_named(roots[i])) break;
            if (check == name_checks) {
                LockTrouble trouble{EAGAIN, false, 0};
                const char* host_root =
                    posix::drive_root(static_cast<uint8_t>(roots[i].letter - 'A'));
                end_without_lock(host_root != nullptr ? host_root : "", roots[i].letter, trouble);
            }
            reopen(roots[i]);
        }
    }
}

}  // namespace

namespace posix {

void take_run_lock() {
    if (taken) return;
    taken = true;
    for (uint8_t drive = 0; drive < drive_count; ++drive)
        if (const char* host_root = drive_root(drive))
            list_root(host_root, static_cast<char>('A' + drive));
    sort_by_identity();
    lock_all();
}

void pause_run_lock() {
    if (!taken || paused) return;
    paused = true;
    forget_listings();      // other runs may change the directories meanwhile
    settle_dispositions();  // the program waits: what was given back counts now
    for (int i = root_count - 1; i >= 0; --i) unlock(roots[i].fd);
}

void resume_run_lock() {
    if (!paused) return;
    paused = false;
    lock_all();
}

void confirm_run_lock() {
    if (!taken || paused) return;
    for (int i = 0; i < root_count; ++i) {
        if (still_named(roots[i])) continue;
        // Renamed or replaced while held: the runs that come now lock the new name, so this
        // run takes that one too (the roots after it let go first, to keep the order).
        for (int after = root_count - 1; after > i; --after) unlock(roots[after].fd);
        reopen(roots[i]);
        lock_all();
        return;
    }
}

void wait_for_standard_input() {
    if (!taken) return;
    if (input_may_wait < 0) {
        struct stat info;
        input_may_wait = status_of_descriptor(0, &info) == 0 && !S_ISREG(info.st_mode) ? 1 : 0;
    }
    if (input_may_wait == 0) return;
    pollfd watched{0, POLLIN, 0};
    if (poll(&watched, 1, 0) != 0) return;  // a byte, an end, or an error: no wait
    pause_run_lock();
    while (poll(&watched, 1, -1) < 0 && errno == EINTR && !termination_pending()) {}
    resume_run_lock();
}

}  // namespace posix
