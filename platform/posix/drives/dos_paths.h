// DOS drives and names on a Linux host.
//
// Drive letters: the environment entries DOS_DRIVE_A ... DOS_DRIVE_Z each name the host
// directory that is that drive's root; with no such entry at all, drive C is "/".
// The current drive is the mapped drive whose root holds the working directory (the
// deepest root wins) and its current directory is the rest of the working directory;
// when no root holds it, drive C is current at its root. Every other drive is at its root.
//
// Names: '\' and '/' both separate; each component is looked up case-insensitively in the
// host directory (an exact spelling is preferred); where a path runs along the current
// directory its components are the working directory's own names, so that of two
// directories that differ only in case the current one is meant; "." and ".." are taken
// by DOS rules and never leave the drive's root. Host symbolic links inside a drive are
// followed wherever they point. A directory on the way that cannot be opened or read
// fails the lookup with its own errno, never as a missing name; EINTR is tried again. A
// working directory that cannot be told makes every path that depends on it (no drive
// letter, or relative) fail with current_directory_unknown.
#pragma once
#include <errno.h>
#include <limits.h>
#include <stddef.h>
#include <stdint.h>
#include <sys/stat.h>

#include "platform/pc.h"
#include "platform/posix/drives/host_directory.h"
#include "platform/posix/fixed_text.h"

namespace posix {

// The drives A to Z, and the environment entries that map them: the prefix, then the letter.
constexpr int drive_count = 26;
constexpr char drive_entry_prefix[] = "DOS_DRIVE_";

// Names in a row (path components), each NUL-terminated, in one fixed buffer. A path
// with more names or bytes than it holds is refused (ENAMETOOLONG), never cut short.
class HostNames {
public:
    static constexpr size_t most_names = 512;

    HostNames() = default;
    // A static that starts zero-filled: nothing to do at the start.
    constexpr explicit HostNames(ZeroFilled) : start_{}, bytes_{} {}
    // Copies take the names alone, not the whole buffers.
    HostNames(const HostNames& other) { *this = other; }
    HostNames& operator=(const HostNames& other);

    size_t count() const { return count_; }
    bool empty() const { return count_ == 0; }
    const char* operator[](size_t i) const { return bytes_ + start_[i]; }
    size_t length(size_t i) const { return end_of(i) - start_[i] - 1; }
    const char* last() const { return (*this)[count_ - 1]; }
    // Adds a name of length bytes; false when it does not fit.
    bool push(const char* name, size_t length);
    void pop() {
        if (count_ > 0) --count_;
    }
    void clear() { count_ = 0; }
    // The first count names are the same as other's first count.
    bool same_start(const HostNames& other, size_t count) const;

private:
    size_t end_of(size_t i) const;

    // The count and the starts before the bytes: a few names touch one page, not three.
    size_t count_ = 0;
    uint16_t start_[most_names];
    char bytes_[PATH_MAX];
};

// Reads the drive entries and the working directory again. Done once on first use; call
// it after changing the environment or the working directory.
void reload_drives();

// The host directory of a drive (0 = A), or nullptr when the drive is not mapped.
const char* drive_root(uint8_t drive);
// The current drive, 0 = A.
uint8_t current_drive_index();
// True when no mapped drive's root holds the working directory (drive C is then current
// at its root).
bool working_directory_outside_drives();
// The current directory of a mapped drive as host names below its root (empty = root).
const HostNames& current_components(uint8_t drive);
// False when the working directory cannot be told (removed, or getcwd failing): then no
// drive has a current directory that can be reported.
bool working_directory_known();

// What a DOS path names on the host.
struct HostPath {
    int error;                  // 0, or the errno of the walk: ENOENT (drive or directory
                                // missing), ENOTDIR (a file on the way), the errno of a
                                // directory that could not be opened or read, or
                                // current_directory_unknown
    bool exists;                // the last component exists (false: only it is missing)
    bool is_root;               // the path names the drive's root
    bool opened_itself;         // directory holds the named directory itself (a lookup
                                // for a directory that opened it at once), not its parent
    DirectoryHandle directory;  // open: the directory holding the last entry (the root's
                                // own for the root), when error is 0
    bool has_status;            // status holds the existing entry's status, links followed; an
                                // entry that exists without it is a link whose target is missing
    struct stat status;
    char name[NAME_MAX + 1];  // last component: its host name, or as spelled when missing
                              // (a directory on the way that is missing, error ENOENT:
                              // its name, the directory that lacks it in parent, and the
                              // whole path along it in host)
    // The two long paths last, so that the short fields and the start of host share a page.
    char host[PATH_MAX];    // host path: the entry, or where a missing last entry would go
    char parent[PATH_MAX];  // host path of the directory holding the last entry
};

// A path that depends on a current directory that cannot be told (the working directory
// was removed): a stale handle, as DOS's critical error "unknown unit" (host_errors).
constexpr int current_directory_unknown = ESTALE;

// Resolves a DOS path, full ("C:\DIR\FILE.EXT") or relative to a drive's current
// directory ("\COMMAND.COM", "C:FILE", "FILE"). A missing last component is not an error
// (exists = false); a missing drive or directory on the way gives ENOENT, a path whose
// host path would not fit PATH_MAX (or a name NAME_MAX) ENAMETOOLONG.
// One walk: each directory is opened once, relative to the one before it, from the
// drive's root or from the working directory where the path runs along it.
// to_create: for an exclusive create of the last name, which a kept listing may prove
// absent without its status (the create that finds a file there after all looks again,
// without the listings).
HostPath resolve_dos_path(const char* dos_path, bool to_create = false);
// The same for a path that names a directory to be opened: one spelled as the host spells
// it, with no "." or "..", is opened at once (opened_itself); any other is looked up as
// resolve_dos_path does.
HostPath resolve_dos_directory(const char* dos_path);

// The directory that a resolved, existing path names, opened for walking on (O_PATH) in
// *handle: for its entries' status, their listing (list_names) or their removal. Returns
// 0 or the errno (ENOTDIR: the path names a file). One that the lookup opened itself is
// handed over: path no longer holds it.
int open_named_directory(HostPath& path, DirectoryHandle* handle);

// '\' and '/' both separate DOS path components.
inline bool is_separator(char c) { return c == '\\' || c == '/'; }

// "dir" + "/" + "name" into path (PATH_MAX bytes) without doubling the slash of the root
// "/"; false when it does not fit.
bool join_host_path(char* path, const char* directory, const char* name);

// ASCII upper case of a byte; other bytes unchanged.
inline char upper_ascii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
bool equal_ignoring_case(const char* a, const char* b);

}  // namespace posix
