// DOS drives and names on a Linux host (see dos_paths.h).
#include "platform/posix/drives/dos_paths.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/drives/name_listing.h"
#include "platform/posix/fixed_text.h"

namespace posix {
namespace {

constexpr uint8_t drive_c = 2;

// The roots last: what the start sets up before the first use shares one page.
struct Drives {
    bool loaded;
    bool mapped[drive_count];
    uint8_t current;                           // C at its root when no mapped root holds the
    bool working_known;                        // false: the working directory cannot be told
    bool working_inside;                       // the working directory is current_dir
    DirectoryHandle root_handle[drive_count];  // opened on first use, kept for the run
    HostNames current_dir;                     // working directory; else host names below it
    char root[drive_count][PATH_MAX];          // absolute host directory, no trailing '/'
};

Drives state;
HostNames no_names{zero_filled};  // a drive's root as its current directory

void reset(Drives& drives) {
    drives.loaded = true;
    // The roots are not touched: a root is there only while its drive is mapped.
    for (int drive = 0; drive < drive_count; ++drive) {
        drives.mapped[drive] = false;
        drives.root_handle[drive] = DirectoryHandle();
    }
    drives.current = drive_c;
    drives.current_dir.clear();
    drives.working_known = true;
    drives.working_inside = false;
}

// The decimal digits of a descriptor number after the text in buffer.
void append_number(char* buffer, int number) {
    char digits[12];
    int count = 0;
    do digits[count++] = static_cast<char>('0' + number % 10);
    while ((number /= 10) > 0);
    char* end = buffer + strlen(buffer);
    while (count > 0) *end++ = digits[--count];
    *end = '\0';
}

void drop_trailing_slashes(char* path) {
    size_t length = strlen(path);
    while (length > 1 && path[length - 1] == '/') path[--length] = '\0';
}

// A root that is not there as its entry names it, made absolute, into root (PATH_MAX
// bytes); "" when it cannot be told. Apart from root_from_entry, whose frame stays small.
[[gnu::noinline]] void root_as_spelled(const char* value, char* root) {
    if (value[0] == '/') {
        if (!copy_text(root, PATH_MAX, value, strlen(value))) return;
    } else {
        char base[PATH_MAX];
        if (getcwd(base, sizeof base) == nullptr) return;  // relative to a directory nobody knows
        if (!join_host_path(root, base, value)) return;
    }
    drop_trailing_slashes(root);
}

// True when value, absolute, with no "." or ".." names and no '/' doubled or at its end,
// leads to the real working directory (cwd, from getcwd) or to a directory above it: the
// names of a real path are no links, so value is then that directory's real path.
bool is_real_ancestor(const char* value, const char* cwd) {
    if (value[0] != '/' || cwd == nullptr) return false;
    if (value[1] == '\0') return true;
    for (const char* name = value + 1;;) {
        const char* end = strchr(name, '/');
        size_t length = end != nullptr ? static_cast<size_t>(end - name) : strlen(name);
        if (length == 0 || (name[0] == '.' && (length == 1 || (length == 2 && name[1] == '.'))))
            return false;
        if (end == nullptr) break;
        name = end + 1;
    }
    size_t length = strlen(value);
    return strncmp(cwd, value, length) == 0 && (cwd[length] == '\0' || cwd[length] == '/');
}

// The host directory an entry's value names, made absolute, into root (PATH_MAX bytes),
// with its directory opened once for the run: a value that getcwd's path (cwd, nullptr
// when there is none) runs through is already real; else the kernel names an open
// directory by its real path in one readlink of its descriptor. "" when it cannot be told.
void root_from_entry(const char* value, const char* cwd, char* root, DirectoryHandle* handle) {
    root[0] = '\0';
    if (open_directory_at(AT_FDCWD, value, handle) == 0) {
        if (is_real_ancestor(value, cwd) && copy_text(root, PATH_MAX, value, strlen(value))) return;
        char link[32] = "/proc/self/fd/";
        append_number(link, handle->fd());
        ssize_t length = readlink(link, root, PATH_MAX - 1);
        if (length > 0 && root[0] == '/') {
            root[length] = '\0';
            return;
        }
        if (realpath(value, root) != nullptr) return;
    }
    *handle = DirectoryHandle();  // a root that is not there: opened again when it is asked for
    root_as_spelled(value, root);
}

// The components of path below root into components, when root holds path.
bool below_root(const char* root, const char* path, HostNames* components) {
    const char* rest;
    if (strcmp(root, "/") == 0) {
        if (path[0] != '/') return false;
        rest = path + 1;
    } else {
        size_t length = strlen(root);
        if (strncmp(path, root, length) != 0) return false;
        if (path[length] != '\0' && path[length] != '/') return false;
        rest = path + length;
    }
    components->clear();
    while (*rest != '\0') {
        const char* end = strchr(rest, '/');
        size_t length = end != nullptr ? static_cast<size_t>(end - rest) : strlen(rest);
        if (length > 0 && !components->push(rest, length)) return false;
        rest += length;
        if (*rest == '/') ++rest;
    }
    return true;
}

// The shell's logical working directory when it names the real one, so that a drive
// entered through a symbolic link is still recognised; false when it does not.
bool logical_working_directory(char* path) {
    const char* pwd = getenv("PWD");
    struct stat logical, real;
    if (pwd == nullptr || pwd[0] != '/') return false;
    if (status_at(AT_FDCWD, pwd, &logical) != 0 || status_at(AT_FDCWD, ".", &real) != 0)
        return false;
    if (logical.st_dev != real.st_dev || logical.st_ino != real.st_ino) return false;
    if (!copy_text(path, PATH_MAX, pwd, strlen(pwd))) return false;
    drop_trailing_slashes(path);
    return true;
}

// Makes the mapped drive whose root holds cwd (the deepest root wins) current, with the
// rest of cwd as its directory; false when no root holds it.
bool take_working_directory(Drives& drives, const char* cwd) {
    size_t deepest = 0;
    bool found = false;
    for (int drive = 0; drive < drive_count; ++drive) {
        if (!drives.mapped[drive]) continue;
        size_t length = strlen(drives.root[drive]);
        if (found && length <= deepest) continue;
        HostNames components;
        if (!below_root(drives.root[drive], cwd, &components)) continue;
        found = true;
        deepest = length;
        drives.current = static_cast<uint8_t>(drive);
        drives.current_dir = components;
        drives.working_inside = true;
    }
    return found;
}

// The current drive and directory from the shell's logical working directory, when it
// names the real one; else from getcwd (has_real: path holds its answer, which the
// logical directory may overwrite). With no logical directory, or one spelled as getcwd
// spells the real one, getcwd's answer serves as it is.
void place_working_directory(Drives& drives, char* path, bool has_real) {
    const char* pwd = getenv("PWD");
    if (has_real && (pwd == nullptr || strcmp(pwd, path) == 0)) {
        take_working_directory(drives, path);
        return;
    }
    bool has_logical = logical_working_directory(path);
    if (has_logical && take_working_directory(drives, path)) return;
    has_real = getcwd(path, PATH_MAX) != nullptr;
    drives.working_known = has_logical || has_real;
    if (has_real) take_working_directory(drives, path);
}

void load() {
    reset(state);
    forget_listings();
    char cwd[PATH_MAX];
    bool has_real = getcwd(cwd, sizeof cwd) != nullptr;
    bool any = false;
    for (int drive = 0; drive < drive_count; ++drive) {
        constexpr size_t letter_at = sizeof drive_entry_prefix - 1;
        char name[letter_at + 2] = {};
        memcpy(name, drive_entry_prefix, letter_at);
        name[letter_at] = static_cast<char>('A' + drive);
        const char* value = getenv(name);
        if (value == nullptr || value[0] == '\0') continue;
        any = true;
        root_from_entry(value, has_real ? cwd : nullptr, state.root[drive],
                        &state.root_handle[drive]);
        state.mapped[drive] = state.root[drive][0] != '\0';
    }
    if (!any) {
        state.mapped[drive_c] = true;
        copy_text(state.root[drive_c], PATH_MAX, "/", 1);
    }
    place_working_directory(state, cwd, has_real);
}

Drives& loaded_drives() {
    if (!state.loaded) load();
    return state;
}

// The host path of root and the first count names into host (PATH_MAX bytes); false
// when it does not fit.
bool host_of(char* host, const char* root, const HostNames& names, size_t count) {
    if (!copy_text(host, PATH_MAX, root, strlen(root))) return false;
    for (size_t i = 0; i < count; ++i)
        if (!join_host_path(host, host, names[i])) return false;
    return true;
}

// The errno of a directory on the way that cannot be opened or read: one that is gone
// since its name was taken reads as no directory, never as a missing name (ENOENT).
int directory_error(int error) { return error == ENOENT ? ENOTDIR : error; }

// How a component is taken: as a directory that the next name is looked up in, or as
// an entry whose status is wanted (the last one, or one that ".." takes back), or the
// last one when an exclusive create is to make it: a kept listing that proves it absent
// is believed without its status (the create that finds a file there looks again).
enum class TakeAs : uint8_t { directory, status, to_create };

// The deepest a walk goes below a drive's root.
constexpr size_t most_depth = 256;

// Which try of a name this is: the spelling asked for (when it is not there, the listing
// is read), a host spelling from the listing, or the working directory's own name.
enum class Try : uint8_t { spelled, listed, own };

// One resolution's walk down a drive: the host names taken so far and, for each prefix
// of them, its directory once opened (opened_[i] holds names_[0 .. i)).
class Walk {
public:
    Walk(Drives& drives, uint8_t drive)
        : drives_(drives), drive_(drive), on_current_drive_(drive == drives.current) {}

    const HostNames& names() const { return names_; }
    void start_in(const HostNames& names) { names_ = names; }
    void up();
    // The directory that the first count names lead to, opened when not yet; 0 or the
    // errno.
    int directory(size_t count, int* fd);
    // Looks name up where the names lead and takes it: 0, the errno, ENOENT when no
    // entry has that name.
    int take(const char* name, TakeAs how);
    // Directories in a row under the spellings asked for, in one open; false when that
    // does not work (a spelling differs, say) and they are to be taken one at a time.
    bool take_at_once(const HostNames& spelled, size_t first, size_t count);
    // Asks for the status of the last name when the walk has none yet.
    void complete_status();
    DirectoryHandle release(size_t count) { return static_cast<DirectoryHandle&&>(opened_[count]); }

    bool has_status() const { return has_status_; }
    const struct stat& status() const { return status_; }

private:
    bool is_working(size_t count) const;
    const char* own_name(const char* name) const;
    int push(const char* name, DirectoryHandle* handle, bool has_status);
    int take_directory(int parent, const char* name, Try attempt);
    int take_entry(int parent, const char* name, Try attempt, TakeAs how);
    int listed_name(int parent, const char* name, char* found);
    bool listing_proves_absent(const char* name);

    // The names' bytes last: what a walk touches lies together, in fewer pages.
    Drives& drives_;
    uint8_t drive_;
    bool on_current_drive_;
    bool has_status_ = false;
    struct stat status_ {};
    DirectoryHandle opened_[most_depth + 1];
    HostNames names_;
};

void Walk::up() {
    if (names_.empty()) return;
    opened_[names_.count()] = DirectoryHandle();
    names_.pop();
    has_status_ = false;
}

int Walk::push(const char* name, DirectoryHandle* handle, bool has_status) {
    if (names_.count() == most_depth || !names_.push(name, strlen(name))) return ENAMETOOLONG;
    if (handle != nullptr)
        opened_[names_.count()] = static_cast<DirectoryHandle&&>(*handle);
    else
        opened_[names_.count()] = DirectoryHandle();
    has_status_ = has_status;
    return 0;
}

// The names lead to the working directory: its own descriptor serves.
bool Walk::is_working(size_t count) const {
    if (!on_current_drive_ || !drives_.working_inside) return false;
    const HostNames& working = drives_.current_dir;
    if (count != working.count() || count > names_.count()) return false;
    return names_.same_start(working, count);
}

// Where the path runs along the working directory, its names are the working directory's
// own: of two spellings of a directory (Bbs and bbs) the one the program runs in.
const char* Walk::own_name(const char* name) const {
    if (!on_current_drive_ || !drives_.working_inside) return nullptr;
    const HostNames& working = drives_.current_dir;
    if (names_.count() >= working.count()) return nullptr;
    if (!names_.same_start(working, names_.count())) return nullptr;
    const char* own = working[names_.count()];
    return equal_ignoring_case(own, name) ? own : nullptr;
}

int Walk::directory(size_t count, int* fd) {
    DirectoryHandle& slot = opened_[count];
    if (!slot.is_open()) {
        int error = 0;
        if (is_working(count)) {
            slot = DirectoryHandle::borrowed(AT_FDCWD);
        } else if (count == 0) {
            DirectoryHandle& root = drives_.root_handle[drive_];
            if (!root.is_open()) error = open_directory_at(AT_FDCWD, drives_.root[drive_], &root);
            if (error != 0) return directory_error(error);
            slot = DirectoryHandle::borrowed(root.fd());
        } else {
            int above;
            if (int failed = directory(count - 1, &above)) return failed;
            error = open_directory_at(above, names_[count - 1], &slot);
            if (error != 0) return directory_error(error);
        }
    }
    *fd = slot.fd();
    return 0;
}

// The host spelling of name in the directory the names lead to (open as parent), by its
// listing or by what a listing of it told before (name_listing.h): 0, ENOENT when no
// entry matches in any letter case, or the errno that stopped the reading.
int Walk::listed_name(int parent, const char* name, char* found) {
    char directory_path[PATH_MAX];
    bool named = host_of(directory_path, drives_.root[drive_], names_, names_.count());
    if (named && listing_tells_absent(directory_path, name)) return ENOENT;
    return find_listed_name(parent, named ? directory_path : nullptr, name, found);
}

// A directory is opened under the spelling asked for, else under the listing's.
int Walk::take_directory(int parent, const char* name, Try attempt) {
    DirectoryHandle handle;
    int error = open_directory_at(parent, name, &handle);
    if (error == ENOENT && attempt == Try::own) return ENOENT;
    if (error == ENOENT && attempt == Try::spelled) {
        char found[NAME_MAX + 1];
        if (int failed = listed_name(parent, name, found)) return failed;
        return take_directory(parent, found, Try::listed);
    }
    if (error != 0) return directory_error(error);
    return push(name, &handle, false);
}

// True when a kept listing of the directory the names lead to proves name absent.
bool Walk::listing_proves_absent(const char* name) {
    char directory_path[PATH_MAX];
    return host_of(directory_path, drives_.root[drive_], names_, names_.count()) &&
           listing_tells_absent(directory_path, name);
}

// An entry is found by its status under the spelling asked for, else by the listing.
int Walk::take_entry(int parent, const char* name, Try attempt, TakeAs how) {
    if (how == TakeAs::to_create && attempt == Try::spelled && listing_proves_absent(name))
        return ENOENT;
    bool dangling_link = false;
    int error = 0;
    if (attempt == Try::listed) {
        error = entry_status(parent, name, &status_, &dangling_link);
    } else {
        error = status_at(parent, name, &status_);  // a dangling link: found by the listing
    }
    if (error == ENOENT && !dangling_link && attempt == Try::own) return ENOENT;
    if (error == ENOENT && !dangling_link && attempt == Try::spelled) {
        char found[NAME_MAX + 1];
        if (int failed = listed_name(parent, name, found)) return failed;
        return take_entry(parent, found, Try::listed, how);
    }
    // Listed, but without a status: a link whose target is missing, or gone since. It is
    // there by name; opening it tells the rest.
    if (error != 0 && error != ENOENT) return error;
    return push(name, nullptr, error == 0);
}

int Walk::take(const char* name, TakeAs how) {
    if (strlen(name) > NAME_MAX) return ENAMETOOLONG;
    const char* own = own_name(name);
    if (own != nullptr && how == TakeAs::directory &&
        names_.count() + 1 == drives_.current_dir.count())
        return push(own, nullptr, false);  // the working directory: nothing to open
    int parent;
    if (int failed = directory(names_.count(), &parent)) return failed;
    if (own != nullptr) {
        int failed = how == TakeAs::directory ? take_directory(parent, own, Try::own)
                                              : take_entry(parent, own, Try::own, how);
        if (failed != ENOENT) return failed;
    }
    return how == TakeAs::directory ? take_directory(parent, name, Try::spelled)
                                    : take_entry(parent, name, Try::spelled, how);
}

bool Walk::take_at_once(const HostNames& spelled, size_t first, size_t count) {
    if (count < 2 || own_name(spelled[first]) != nullptr) return false;
    if (names_.count() + count > most_depth) return false;
    int parent;
    if (directory(names_.count(), &parent) != 0) return false;
    FixedText<PATH_MAX> joined(spelled[first]);
    for (size_t i = first + 1; i < first + count; ++i) joined.append('/').append(spelled[i]);
    DirectoryHandle handle;
    if (!joined.fits() || open_directory_at(parent, joined.c_str(), &handle) != 0) return false;
    for (size_t i = first; i + 1 < first + count; ++i)
        if (push(spelled[i], nullptr, false) != 0) return false;
    return push(spelled[first + count - 1], &handle, false) == 0;
}

void Walk::complete_status() {
    if (has_status_ || names_.empty()) return;
    int parent;
    if (directory(names_.count() - 1, &parent) != 0) return;
    bool dangling_link;
    has_status_ = entry_status(parent, names_.last(), &status_, &dangling_link) == 0;
}

bool is_dot(const char* name) { return strcmp(name, ".") == 0; }
bool is_dot_dot(const char* name) { return strcmp(name, "..") == 0; }

// The spelled components of a DOS path after its drive, separators dropped; false when
// they do not fit.
bool spelled_components(const char* rest, HostNames* spelled) {
    spelled->clear();
    while (*rest != '\0') {
        size_t length = 0;
        while (rest[length] != '\0' && !is_separator(rest[length])) ++length;
        if (length > 0 && !spelled->push(rest, length)) return false;
        rest += length;
        if (*rest != '\0') ++rest;
    }
    return true;
}

// How many components from i on are directories with a name directly after them.
size_t directory_run(const HostNames& spelled, size_t i) {
    size_t count = 0;
    for (; i + 1 < spelled.count(); ++i, ++count) {
        const char* name = spelled[i];
        const char* next = spelled[i + 1];
        if (is_dot(name) || is_dot_dot(name) || is_dot(next) || is_dot_dot(next)) break;
    }
    return count;
}

// How component i is taken: as a directory when a name (not "..") follows it.
TakeAs take_as(const HostNames& spelled, size_t i) {
    for (size_t next = i + 1; next < spelled.count(); ++next) {
        if (is_dot(spelled[next])) continue;
        return is_dot_dot(spelled[next]) ? TakeAs::status : TakeAs::directory;
    }
    return TakeAs::status;
}

void no_such_path(HostPath* result, int error) {
    result->error = error;
    result->exists = false;
    result->is_root = false;
    result->opened_itself = false;
    result->host[0] = result->parent[0] = result->name[0] = '\0';
    result->directory = DirectoryHandle();
    result->has_status = false;
}

// A last component that is not there: where it would go, as spelled.
void missing_entry(Walk& walk, const char* root, const char* name, HostPath* result) {
    size_t count = walk.names().count();
    if (!host_of(result->parent, root, walk.names(), count) ||
        !join_host_path(result->host, result->parent, name) ||
        !copy_text(result->name, sizeof result->name, name, strlen(name)))
        return no_such_path(result, ENAMETOOLONG);
    result->error = 0;
    result->directory = walk.release(count);
}

// A last component there whose status cannot be had (a link whose target this user may
// not reach): where it is, for the hints, with no directory held.
void unreachable_entry(Walk& walk, const char* root, const char* name, HostPath* result) {
    size_t count = walk.names().count();
    if (!host_of(result->parent, root, walk.names(), count) ||
        !join_host_path(result->host, result->parent, name) ||
        !copy_text(result->name, sizeof result->name, name, strlen(name)))
        result->host[0] = result->parent[0] = result->name[0] = '\0';
}

// A directory on the way that is not there: its name as spelled, the directory that
// lacks it, and where the rest of the path would lead.
void missing_directory(Walk& walk, const char* root, const HostNames& spelled, size_t at,
                       HostPath* result) {
    if (!host_of(result->parent, root, walk.names(), walk.names().count()) ||
        !copy_text(result->name, sizeof result->name, spelled[at], spelled.length(at)))
        return no_such_path(result, ENAMETOOLONG);
    copy_text(result->host, PATH_MAX, result->parent, strlen(result->parent));
    for (size_t i = at; i < spelled.count(); ++i)
        if (!join_host_path(result->host, result->host, spelled[i])) break;
}

// The entry the walk ended at (the root when no name is left), with its directory open.
void existing_entry(Walk& walk, const char* root, HostPath* result) {
    const HostNames& names = walk.names();
    size_t above = names.empty() ? 0 : names.count() - 1;
    int parent;
    if (int failed = walk.directory(above, &parent)) return no_such_path(result, failed);
    if (!host_of(result->host, root, names, names.count()) ||
        !host_of(result->parent, root, names, above))
        return no_such_path(result, ENAMETOOLONG);
    walk.complete_status();
    result->error = 0;
    result->exists = true;
    result->is_root = names.empty();
    if (!names.empty())
        copy_text(result->name, sizeof result->name, names.last(), strlen(names.last()));
    result->has_status = walk.has_status();
    result->status = walk.status();
    result->directory = walk.release(above);
}

}  // namespace

bool HostNames::push(const char* name, size_t length) {
    size_t at = count_ == 0 ? 0 : end_of(count_ - 1);
    if (count_ == most_names || at + length + 1 > sizeof bytes_) return false;
    memcpy(bytes_ + at, name, length);
    bytes_[at + length] = '\0';
    start_[count_++] = static_cast<uint16_t>(at);
    return true;
}

HostNames& HostNames::operator=(const HostNames& other) {
    if (this == &other) return *this;
    count_ = other.count_;
    if (count_ == 0) return *this;
    memcpy(start_, other.start_, count_ * sizeof start_[0]);
    memcpy(bytes_, other.bytes_, other.end_of(count_ - 1));
    return *this;
}

size_t HostNames::end_of(size_t i) const { return start_[i] + strlen(bytes_ + start_[i]) + 1; }

bool HostNames::same_start(const HostNames& other, size_t count) const {
    if (count > count_ || count > other.count_) return false;
    for (size_t i = 0; i < count; ++i)
        if (strcmp((*this)[i], other[i]) != 0) return false;
    return true;
}

void reload_drives() { load(); }

const char* drive_root(uint8_t drive) {
    Drives& drives = loaded_drives();
    if (drive >= drive_count || !drives.mapped[drive]) return nullptr;
    return drives.root[drive];
}

uint8_t current_drive_index() { return loaded_drives().current; }

bool working_directory_outside_drives() {
    const Drives& drives = loaded_drives();
    return drives.working_known && !drives.working_inside;
}

const HostNames& current_components(uint8_t drive) {
    Drives& drives = loaded_drives();
    return drive == drives.current ? drives.current_dir : no_names;
}

bool join_host_path(char* path, const char* directory, const char* name) {
    size_t directory_length = strlen(directory);
    size_t name_length = strlen(name);
    bool slash = directory_length > 0 && directory[directory_length - 1] != '/';
    size_t total = directory_length + (slash ? 1 : 0) + name_length;
    if (total >= PATH_MAX) return false;
    if (path != directory) memmove(path, directory, directory_length);
    if (slash) path[directory_length++] = '/';
    memmove(path + directory_length, name, name_length);
    path[total] = '\0';
    return true;
}

bool equal_ignoring_case(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (upper_ascii(*a) != upper_ascii(*b)) return false;
    return *a == *b;
}

int open_named_directory(HostPath& path, DirectoryHandle* handle) {
    if (path.opened_itself) {
        *handle = static_cast<DirectoryHandle&&>(path.directory);
        path.opened_itself = false;
        return 0;
    }
    if (path.is_root) {
        *handle = DirectoryHandle::borrowed(path.directory.fd());
        return 0;
    }
    return open_directory_at(path.directory.fd(), path.name, handle);
}

bool working_directory_known() { return loaded_drives().working_known; }

namespace {

bool has_dots(const HostNames& spelled) {
    for (size_t i = 0; i < spelled.count(); ++i)
        if (is_dot(spelled[i]) || is_dot_dot(spelled[i])) return true;
    return false;
}

// The directory the walk opened at once, as the entry itself.
void opened_directory(Walk& walk, const char* root, HostPath* result) {
    const HostNames& names = walk.names();
    size_t count = names.count();
    if (!host_of(result->host, root, names, count) ||
        !host_of(result->parent, root, names, count - 1) ||
        !copy_text(result->name, sizeof result->name, names.last(), strlen(names.last())))
        return no_such_path(result, ENAMETOOLONG);
    result->error = 0;
    result->exists = true;
    result->is_root = false;
    result->opened_itself = true;
    result->has_status = false;
    result->directory = walk.release(count);
}

// One resolution (resolve_dos_path); to_open: the path names a directory to be opened,
// which a spelling as the host's opens at once.
HostPath resolve(const char* dos_path, bool to_create, bool to_open) {
    Drives& drives = loaded_drives();
    HostPath result;
    no_such_path(&result, ENOENT);
    const char* rest = dos_path;
    uint8_t drive = drives.current;
    bool drive_named = rest[0] != '\0' && rest[1] == ':';
    if (drive_named) {
        char letter = upper_ascii(rest[0]);
        if (letter < 'A' || letter > 'Z') return result;
        drive = static_cast<uint8_t>(letter - 'A');
        rest += 2;
    }
    if (!drives.mapped[drive]) return result;
    if (rest[0] == '\0' && rest == dos_path) return result;  // an empty path names nothing
    bool relative = !is_separator(rest[0]);
    if (!drives.working_known && (relative || !drive_named)) {
        result.error = current_directory_unknown;
        return result;
    }

    // Each spelled component is looked up where the ones before it lead, ".." taking one
    // back (never above the root); the current directory's names are the host's own.
    Walk walk(drives, drive);
    if (relative) walk.start_in(current_components(drive));
    HostNames spelled;
    if (!spelled_components(rest, &spelled)) {
        result.error = ENAMETOOLONG;
        return result;
    }
    if (to_open && !has_dots(spelled) && walk.take_at_once(spelled, 0, spelled.count())) {
        opened_directory(walk, drives.root[drive], &result);
        return result;
    }
    for (size_t i = 0; i < spelled.count(); ++i) {
        const char* name = spelled[i];
        if (is_dot(name)) continue;
        if (is_dot_dot(name)) {
            walk.up();
            continue;
        }
        size_t run = directory_run(spelled, i);
        if (walk.take_at_once(spelled, i, run)) {
            i += run - 1;
            continue;
        }
        TakeAs how = take_as(spelled, i);
        if (to_create && how == TakeAs::status && i + 1 == spelled.count()) how = TakeAs::to_create;
        int failed = walk.take(name, how);
        if (failed == ENOENT && i + 1 == spelled.count()) {
            missing_entry(walk, drives.root[drive], name, &result);
            return result;
        }
        if (failed == ENOENT) {
            missing_directory(walk, drives.root[drive], spelled, i, &result);
            return result;
        }
        if (failed != 0) {
            if (i + 1 == spelled.count())
                unreachable_entry(walk, drives.root[drive], name, &result);
            result.error = failed;
            return result;
        }
    }
    existing_entry(walk, drives.root[drive], &result);
    return result;
}

}  // namespace

HostPath resolve_dos_path(const char* dos_path, bool to_create) {
    return resolve(dos_path, to_create, false);
}

HostPath resolve_dos_directory(const char* dos_path) { return resolve(dos_path, false, true); }

}  // namespace posix
