// DOS drives and names on a Linux host (see dos_paths.h).
#include "platform/posix/dos_paths.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/pc.h"
#include "platform/posix/host_errors.h"

namespace posix {
namespace {

constexpr uint8_t drive_c = 2;

struct Drives {
    bool loaded = false;
    bool mapped[drive_count] = {};
    std::string root[drive_count];             // absolute host directory, no trailing '/'
    uint8_t current = drive_c;                 // C at its root when no mapped root holds the
    std::vector<std::string> current_dir;      // working directory; else host names below it
    bool working_known = true;                 // false: the working directory cannot be told
    bool working_inside = false;               // the working directory is current_dir
    DirectoryHandle root_handle[drive_count];  // opened on first use, kept for the run
};

Drives& drives() {
    static Drives state;
    return state;
}

std::string without_trailing_slashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string working_directory() {
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer) == nullptr) return std::string();
    return buffer;
}

// The host directory an entry's value names, made absolute.
std::string root_from_entry(const char* value) {
    char resolved[PATH_MAX];
    if (realpath(value, resolved) != nullptr) return resolved;
    std::string path = value;
    if (path[0] != '/') {
        std::string base = working_directory();
        if (base.empty()) return std::string();  // relative to a directory nobody knows
        path = join_host_path(base, path);
    }
    return without_trailing_slashes(path);
}

// The components of path below root, when root holds path.
bool below_root(const std::string& root, const std::string& path,
                std::vector<std::string>* components) {
    std::string rest;
    if (root == "/") {
        if (path.empty() || path[0] != '/') return false;
        rest = path.substr(1);
    } else {
        if (path.compare(0, root.size(), root) != 0) return false;
        if (path.size() > root.size() && path[root.size()] != '/') return false;
        rest = path.substr(root.size());
    }
    components->clear();
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = rest.find('/', start);
        if (end == std::string::npos) end = rest.size();
        if (end > start) components->push_back(rest.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

// The shell's logical working directory when it names the real one, so that a drive
// entered through a symbolic link is still recognised.
std::string logical_working_directory() {
    const char* pwd = getenv("PWD");
    struct stat logical, real;
    if (pwd == nullptr || pwd[0] != '/') return std::string();
    if (stat(pwd, &logical) != 0 || stat(".", &real) != 0) return std::string();
    if (logical.st_dev != real.st_dev || logical.st_ino != real.st_ino) return std::string();
    return without_trailing_slashes(pwd);
}

// Makes the mapped drive whose root holds cwd (the deepest root wins) current, with the
// rest of cwd as its directory; false when no root holds it.
bool take_working_directory(Drives& state, const std::string& cwd) {
    size_t deepest = 0;
    bool found = false;
    for (int drive = 0; drive < drive_count; ++drive) {
        std::vector<std::string> components;
        if (!state.mapped[drive]) continue;
        if (!below_root(state.root[drive], cwd, &components)) continue;
        if (found && state.root[drive].size() <= deepest) continue;
        found = true;
        deepest = state.root[drive].size();
        state.current = static_cast<uint8_t>(drive);
        state.current_dir = components;
        state.working_inside = true;
    }
    return found;
}

// The current drive and directory from the shell's logical working directory, when it
// names the real one; else from getcwd, asked only then.
void place_working_directory(Drives& state) {
    std::string logical = logical_working_directory();
    if (!logical.empty() && take_working_directory(state, logical)) return;
    std::string real = working_directory();
    state.working_known = !logical.empty() || !real.empty();
    if (!real.empty()) take_working_directory(state, real);
}

void load() {
    Drives& state = drives();
    state = Drives();
    state.loaded = true;
    bool any = false;
    for (int drive = 0; drive < drive_count; ++drive) {
        constexpr size_t letter_at = sizeof drive_entry_prefix - 1;
        char name[letter_at + 2] = {};
        memcpy(name, drive_entry_prefix, letter_at);
        name[letter_at] = static_cast<char>('A' + drive);
        const char* value = getenv(name);
        if (value == nullptr || value[0] == '\0') continue;
        any = true;
        state.root[drive] = root_from_entry(value);
        state.mapped[drive] = !state.root[drive].empty();
    }
    if (!any) {
        state.mapped[drive_c] = true;
        // Moved in: g++ 12 warns (-Wrestrict) on assigning the literal itself here.
        state.root[drive_c] = std::string("/");
    }
    place_working_directory(state);
}

Drives& loaded_drives() {
    if (!drives().loaded) load();
    return drives();
}

std::string host_of(const std::string& root, const std::vector<std::string>& components,
                    size_t count) {
    std::string host = root;
    for (size_t i = 0; i < count; ++i) host = join_host_path(host, components[i]);
    return host;
}

// The errno of a directory that cannot be opened or read as a DOS error: one that is not
// there (or is no directory) is a missing path.
uint16_t directory_error(int error) {
    if (error == ENOENT || error == ENOTDIR) return pc::dos_path_not_found;
    return dos_error_from_errno(error);
}

// How a component is looked up: as a directory that the next name is looked up in, or
// as an entry whose status is wanted (the last one, or one that ".." takes back).
enum class Lookup : uint8_t { directory, status };

// Which try of a name this is: the spelling asked for (when it is not there, the listing
// is read), a host spelling from the listing, or the working directory's own name.
enum class Try : uint8_t { spelled, listed, own };

// One resolution's walk down a drive: the host names taken so far and, for each prefix
// of them, its directory once opened (opened_[i] holds names_[0 .. i)).
class Walk {
public:
    Walk(Drives& state, uint8_t drive)
        : state_(state), drive_(drive), on_current_drive_(drive == state.current), opened_(1) {}

    const std::vector<std::string>& names() const { return names_; }
    void start_in(const std::vector<std::string>& names) {
        names_ = names;
        opened_.clear();
        opened_.resize(names_.size() + 1);
    }
    void up();
    // The directory that the first count names lead to, opened when not yet; 0 or the
    // DOS error.
    uint16_t directory(size_t count, int* fd);
    // Looks name up where the names lead and takes it: 0, the DOS error, or
    // pc::dos_file_not_found when no entry has that name.
    uint16_t take(const std::string& name, Lookup how);
    // Directories in a row under the spellings asked for, in one open; false when that
    // does not work (a spelling differs, say) and they are to be taken one at a time.
    bool take_at_once(const std::vector<std::string>& run);
    // Asks for the status of the last name when the walk has none yet.
    void complete_status();
    DirectoryHandle release(size_t count) { return std::move(opened_[count]); }

    bool has_status() const { return has_status_; }
    const struct stat& status() const { return status_; }

private:
    bool is_working(size_t count) const;
    const std::string* own_name(const std::string& name) const;
    void push(const std::string& name, DirectoryHandle handle, bool has_status);
    uint16_t take_directory(int parent, const std::string& name, Try attempt);
    uint16_t take_entry(int parent, const std::string& name, Try attempt);

    Drives& state_;
    uint8_t drive_;
    bool on_current_drive_;
    std::vector<std::string> names_;
    std::vector<DirectoryHandle> opened_;
    bool has_status_ = false;
    struct stat status_ {};
};

void Walk::up() {
    if (names_.empty()) return;
    names_.pop_back();
    opened_.resize(names_.size() + 1);
    has_status_ = false;
}

void Walk::push(const std::string& name, DirectoryHandle handle, bool has_status) {
    names_.push_back(name);
    opened_.resize(names_.size());
    opened_.push_back(std::move(handle));
    has_status_ = has_status;
}

// The names lead to the working directory: its own descriptor serves.
bool Walk::is_working(size_t count) const {
    if (!on_current_drive_ || !state_.working_inside) return false;
    const std::vector<std::string>& working = state_.current_dir;
    if (count != working.size() || count > names_.size()) return false;
    for (size_t i = 0; i < count; ++i)
        if (names_[i] != working[i]) return false;
    return true;
}

// Where the path runs along the working directory, its names are the working directory's
// own: of two spellings of a directory (Bbs and bbs) the one the program runs in.
const std::string* Walk::own_name(const std::string& name) const {
    if (!on_current_drive_ || !state_.working_inside) return nullptr;
    const std::vector<std::string>& working = state_.current_dir;
    if (names_.size() >= working.size()) return nullptr;
    for (size_t i = 0; i < names_.size(); ++i)
        if (names_[i] != working[i]) return nullptr;
    const std::string& own = working[names_.size()];
    return equal_ignoring_case(own, name) ? &own : nullptr;
}

uint16_t Walk::directory(size_t count, int* fd) {
    DirectoryHandle& slot = opened_[count];
    if (!slot.is_open()) {
        int error = 0;
        if (is_working(count)) {
            slot = DirectoryHandle::borrowed(AT_FDCWD);
        } else if (count == 0) {
            DirectoryHandle& root = state_.root_handle[drive_];
            if (!root.is_open())
                root = open_directory_at(AT_FDCWD, state_.root[drive_].c_str(), &error);
            if (error != 0) return directory_error(error);
            slot = DirectoryHandle::borrowed(root.fd());
        } else {
            int above;
            if (uint16_t failed = directory(count - 1, &above)) return failed;
            slot = open_directory_at(above, names_[count - 1].c_str(), &error);
            if (error != 0) return directory_error(error);
        }
    }
    *fd = slot.fd();
    return 0;
}

// Of the names in the directory that match name in any letter case, the first in byte
// order, so that the choice never depends on the order of the directory. A directory
// that cannot be read is that failure, never a missing name.
uint16_t listed_name(int directory, const std::string& name, std::string* found) {
    std::vector<std::string> names;
    if (int error = list_names(directory, &names)) return directory_error(error);
    bool matched = false;
    for (const std::string& candidate : names) {
        if (!equal_ignoring_case(candidate, name)) continue;
        if (!matched || candidate < *found) *found = candidate;
        matched = true;
    }
    return matched ? 0 : pc::dos_file_not_found;
}

// A directory is opened under the spelling asked for, else under the listing's.
uint16_t Walk::take_directory(int parent, const std::string& name, Try attempt) {
    int error = 0;
    DirectoryHandle handle = open_directory_at(parent, name.c_str(), &error);
    if (error == ENOENT && attempt == Try::own) return pc::dos_file_not_found;
    if (error == ENOENT && attempt == Try::spelled) {
        std::string found;
        if (uint16_t failed = listed_name(parent, name, &found)) return failed;
        return take_directory(parent, found, Try::listed);
    }
    if (error != 0) return directory_error(error);
    push(name, std::move(handle), false);
    return 0;
}

// An entry is found by its status under the spelling asked for, else by the listing.
uint16_t Walk::take_entry(int parent, const std::string& name, Try attempt) {
    bool dangling_link = false;
    int error = 0;
    if (attempt == Try::listed) {
        error = entry_status(parent, name, &status_, &dangling_link);
    } else if (fstatat(parent, name.c_str(), &status_, 0) != 0) {
        error = errno;  // a link whose target is missing is found by the listing
    }
    if (error == ENOENT && !dangling_link && attempt == Try::own) return pc::dos_file_not_found;
    if (error == ENOENT && !dangling_link && attempt == Try::spelled) {
        std::string found;
        if (uint16_t failed = listed_name(parent, name, &found)) return failed;
        return take_entry(parent, found, Try::listed);
    }
    // Listed, but without a status: a link whose target is missing, or gone since. It is
    // there by name; opening it tells the rest.
    if (error != 0 && error != ENOENT) return dos_error_from_errno(error);
    push(name, DirectoryHandle(), error == 0);
    return 0;
}

uint16_t Walk::take(const std::string& name, Lookup how) {
    const std::string* own = own_name(name);
    if (own != nullptr && how == Lookup::directory &&
        names_.size() + 1 == state_.current_dir.size()) {
        push(*own, DirectoryHandle(), false);  // the working directory: nothing to open
        return 0;
    }
    int parent;
    if (uint16_t failed = directory(names_.size(), &parent)) return failed;
    if (own != nullptr) {
        std::string own_spelling = *own;
        uint16_t failed = how == Lookup::directory ? take_directory(parent, own_spelling, Try::own)
                                                   : take_entry(parent, own_spelling, Try::own);
        if (failed != pc::dos_file_not_found) return failed;
    }
    return how == Lookup::directory ? take_directory(parent, name, Try::spelled)
                                    : take_entry(parent, name, Try::spelled);
}

bool Walk::take_at_once(const std::vector<std::string>& run) {
    if (run.size() < 2 || own_name(run[0]) != nullptr) return false;
    int parent;
    if (directory(names_.size(), &parent) != 0) return false;
    std::string joined = run[0];
    for (size_t i = 1; i < run.size(); ++i) joined += "/" + run[i];
    int error = 0;
    DirectoryHandle handle = open_directory_at(parent, joined.c_str(), &error);
    if (error != 0) return false;
    for (size_t i = 0; i + 1 < run.size(); ++i) push(run[i], DirectoryHandle(), false);
    push(run.back(), std::move(handle), false);
    return true;
}

void Walk::complete_status() {
    if (has_status_ || names_.empty()) return;
    int parent;
    if (directory(names_.size() - 1, &parent) != 0) return;
    bool dangling_link;
    has_status_ = entry_status(parent, names_.back(), &status_, &dangling_link) == 0;
}

// The spelled components of a DOS path after its drive, separators dropped.
std::vector<std::string> spelled_components(const char* rest) {
    std::vector<std::string> spelled;
    std::string part;
    for (const char* p = rest;; ++p) {
        if (*p != '\0' && !is_separator(*p)) {
            part += *p;
            continue;
        }
        if (!part.empty()) spelled.push_back(part);
        part.clear();
        if (*p == '\0') break;
    }
    return spelled;
}

// The components from i on that are directories with a name directly after them.
std::vector<std::string> directory_run(const std::vector<std::string>& spelled, size_t i) {
    std::vector<std::string> run;
    for (; i + 1 < spelled.size(); ++i) {
        const std::string& name = spelled[i];
        const std::string& next = spelled[i + 1];
        if (name == "." || name == ".." || next == "." || next == "..") break;
        run.push_back(name);
    }
    return run;
}

// How component i is looked up: as a directory when a name (not "..") follows it.
Lookup lookup_of(const std::vector<std::string>& spelled, size_t i) {
    for (size_t next = i + 1; next < spelled.size(); ++next) {
        if (spelled[next] == ".") continue;
        return spelled[next] == ".." ? Lookup::status : Lookup::directory;
    }
    return Lookup::status;
}

HostPath no_such_path() {
    return HostPath{pc::dos_path_not_found, false,         false,
                    std::string(),          std::string(), std::string(),
                    DirectoryHandle(),      false,         {}};
}

// A last component that is not there: where it would go, as spelled.
HostPath missing_entry(Walk& walk, const std::string& root, const std::string& name) {
    HostPath result = no_such_path();
    size_t count = walk.names().size();
    result.error = 0;
    result.parent = host_of(root, walk.names(), count);
    result.name = name;
    result.host = join_host_path(result.parent, name);
    result.directory = walk.release(count);
    return result;
}

// A directory on the way that is not there: its name as spelled, the directory that
// lacks it, and where the rest of the path would lead.
HostPath missing_directory(Walk& walk, const std::string& root,
                           const std::vector<std::string>& spelled, size_t at) {
    HostPath result = no_such_path();
    result.parent = host_of(root, walk.names(), walk.names().size());
    result.name = spelled[at];
    result.host = result.parent;
    for (size_t i = at; i < spelled.size(); ++i)
        result.host = join_host_path(result.host, spelled[i]);
    return result;
}

// The entry the walk ended at (the root when no name is left), with its directory open.
HostPath existing_entry(Walk& walk, const std::string& root) {
    HostPath result = no_such_path();
    const std::vector<std::string>& names = walk.names();
    size_t above = names.empty() ? 0 : names.size() - 1;
    int parent;
    if (uint16_t failed = walk.directory(above, &parent)) {
        result.error = failed;
        return result;
    }
    walk.complete_status();
    result.error = 0;
    result.exists = true;
    result.is_root = names.empty();
    result.host = host_of(root, names, names.size());
    result.parent = host_of(root, names, above);
    if (!names.empty()) result.name = names.back();
    result.has_status = walk.has_status();
    result.status = walk.status();
    result.directory = walk.release(above);
    return result;
}

}  // namespace

void reload_drives() { load(); }

const char* drive_root(uint8_t drive) {
    Drives& state = loaded_drives();
    if (drive >= drive_count || !state.mapped[drive]) return nullptr;
    return state.root[drive].c_str();
}

uint8_t current_drive_index() { return loaded_drives().current; }

bool working_directory_outside_drives() {
    const Drives& state = loaded_drives();
    return state.working_known && !state.working_inside;
}

const std::vector<std::string>& current_components(uint8_t drive) {
    static const std::vector<std::string> root;
    Drives& state = loaded_drives();
    return drive == state.current ? state.current_dir : root;
}

std::string join_host_path(const std::string& directory, const std::string& name) {
    if (directory.empty() || directory.back() == '/') return directory + name;
    return directory + "/" + name;
}

bool equal_ignoring_case(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upper_ascii(a[i]) != upper_ascii(b[i])) return false;
    return true;
}

DirectoryHandle open_named_directory(const HostPath& path, int* error) {
    *error = 0;
    if (path.is_root) return DirectoryHandle::borrowed(path.directory.fd());
    return open_directory_at(path.directory.fd(), path.name.c_str(), error);
}

bool working_directory_known() { return loaded_drives().working_known; }

HostPath resolve_dos_path(const char* dos_path) {
    Drives& state = loaded_drives();
    HostPath result = no_such_path();
    const char* rest = dos_path;
    uint8_t drive = state.current;
    bool drive_named = rest[0] != '\0' && rest[1] == ':';
    if (drive_named) {
        char letter = upper_ascii(rest[0]);
        if (letter < 'A' || letter > 'Z') return result;
        drive = static_cast<uint8_t>(letter - 'A');
        rest += 2;
    }
    if (!state.mapped[drive]) return result;
    if (rest[0] == '\0' && rest == dos_path) return result;  // an empty path names nothing
    bool relative = !is_separator(rest[0]);
    if (!state.working_known && (relative || !drive_named)) {
        result.error = current_directory_unknown;
        return result;
    }

    // Each spelled component is looked up where the ones before it lead, ".." taking one
    // back (never above the root); the current directory's names are the host's own.
    Walk walk(state, drive);
    if (relative) walk.start_in(current_components(drive));
    std::vector<std::string> spelled = spelled_components(rest);
    for (size_t i = 0; i < spelled.size(); ++i) {
        const std::string& name = spelled[i];
        if (name == ".") continue;
        if (name == "..") {
            walk.up();
            continue;
        }
        std::vector<std::string> run = directory_run(spelled, i);
        if (walk.take_at_once(run)) {
            i += run.size() - 1;
            continue;
        }
        uint16_t failed = walk.take(name, lookup_of(spelled, i));
        if (failed == pc::dos_file_not_found && i + 1 == spelled.size())
            return missing_entry(walk, state.root[drive], name);
        if (failed == pc::dos_file_not_found)
            return missing_directory(walk, state.root[drive], spelled, i);
        if (failed != 0) {
            result.error = failed;
            return result;
        }
    }
    return existing_entry(walk, state.root[drive]);
}

}  // namespace posix
