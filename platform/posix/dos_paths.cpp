// DOS drives and names on a Linux host (see dos_paths.h).
#include "platform/posix/dos_paths.h"

#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/pc.h"
#include "platform/posix/host_errors.h"

namespace posix {
namespace {

constexpr int drive_count = 26;
constexpr uint8_t drive_c = 2;

struct Drives {
    bool loaded = false;
    bool mapped[drive_count] = {};
    std::string root[drive_count];        // absolute host directory, no trailing '/'
    uint8_t current = drive_c;
    std::vector<std::string> current_dir;  // host names below the current drive's root
    bool outside = false;                  // no mapped root holds the working directory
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
    if (path[0] != '/') path = join_host_path(working_directory(), path);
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

void load() {
    Drives& state = drives();
    state = Drives();
    state.loaded = true;
    bool any = false;
    for (int drive = 0; drive < drive_count; ++drive) {
        char name[] = "DOS_DRIVE_?";
        name[10] = static_cast<char>('A' + drive);
        const char* value = getenv(name);
        if (value == nullptr || value[0] == '\0') continue;
        state.mapped[drive] = true;
        state.root[drive] = root_from_entry(value);
        any = true;
    }
    if (!any) {
        state.mapped[drive_c] = true;
        state.root[drive_c] = "/";
    }
    const std::string candidates[] = {logical_working_directory(), working_directory()};
    size_t deepest = 0;
    bool found = false;
    for (const std::string& cwd : candidates) {
        if (cwd.empty()) continue;
        for (int drive = 0; drive < drive_count; ++drive) {
            std::vector<std::string> components;
            if (!state.mapped[drive]) continue;
            if (!below_root(state.root[drive], cwd, &components)) continue;
            if (found && state.root[drive].size() <= deepest) continue;
            found = true;
            deepest = state.root[drive].size();
            state.current = static_cast<uint8_t>(drive);
            state.current_dir = components;
        }
        if (found) break;
    }
    if (!found) {
        state.current = drive_c;
        state.current_dir.clear();
        state.outside = true;
    }
}

Drives& loaded_drives() {
    if (!drives().loaded) load();
    return drives();
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool is_directory(const std::string& host) {
    struct stat info;
    return stat(host.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string host_of(const std::string& root, const std::vector<std::string>& components) {
    std::string host = root;
    for (const std::string& component : components) host = join_host_path(host, component);
    return host;
}

// Where a path runs along the working directory, its names are the working directory's
// own: of two spellings of a directory (Bbs and bbs) the one the program runs in.
bool along_working_directory(const std::vector<std::string>& resolved,
                             const std::vector<std::string>& working, const std::string& name,
                             const std::string& directory, std::string* found) {
    if (resolved.size() >= working.size()) return false;
    for (size_t i = 0; i < resolved.size(); ++i)
        if (resolved[i] != working[i]) return false;
    const std::string& own = working[resolved.size()];
    if (!equal_ignoring_case(own, name)) return false;
    struct stat info;
    if (lstat(join_host_path(directory, own).c_str(), &info) != 0) return false;
    *found = own;
    return true;
}

}  // namespace

void reload_drives() { load(); }

const char* drive_root(uint8_t drive) {
    Drives& state = loaded_drives();
    if (drive >= drive_count || !state.mapped[drive]) return nullptr;
    return state.root[drive].c_str();
}

uint8_t current_drive_index() { return loaded_drives().current; }

bool working_directory_outside_drives() { return loaded_drives().outside; }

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

bool find_entry(const std::string& directory, const std::string& name, std::string* found,
                int* error) {
    if (error != nullptr) *error = 0;
    struct stat info;
    if (lstat(join_host_path(directory, name).c_str(), &info) == 0) {
        *found = name;
        return true;
    }
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr) {
        if (error != nullptr) *error = errno;
        return false;
    }
    bool matched = false;
    while (const dirent* entry = readdir(listing)) {
        std::string candidate = entry->d_name;
        if (candidate == "." || candidate == "..") continue;
        if (!equal_ignoring_case(candidate, name)) continue;
        // Of several spellings the first in byte order, so the choice never depends on
        // the order of the directory.
        if (!matched || candidate < *found) *found = candidate;
        matched = true;
    }
    closedir(listing);
    return matched;
}

HostPath resolve_dos_path(const char* dos_path) {
    Drives& state = loaded_drives();
    HostPath result{pc::dos_path_not_found, false, false, std::string(), std::string(),
                    std::string()};
    const char* rest = dos_path;
    uint8_t drive = state.current;
    if (rest[0] != '\0' && rest[1] == ':') {
        char letter = upper_ascii(rest[0]);
        if (letter < 'A' || letter > 'Z') return result;
        drive = static_cast<uint8_t>(letter - 'A');
        rest += 2;
    }
    if (!state.mapped[drive]) return result;
    if (rest[0] == '\0' && rest == dos_path) return result;  // an empty path names nothing

    // The components, taken lexically: ".." drops one and stops at the root.
    std::vector<std::string> components;
    if (!is_separator(rest[0])) components = current_components(drive);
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

    const std::string& root = state.root[drive];
    const std::vector<std::string>& working = current_components(drive);
    // Each spelled component is looked up where the ones before it lead; names that are
    // already resolved (the current directory) are the host's own.
    std::vector<std::string> resolved = components;
    for (size_t i = 0; i < spelled.size(); ++i) {
        const std::string& name = spelled[i];
        bool last = i + 1 == spelled.size();
        if (name == ".") continue;
        if (name == "..") {
            if (!resolved.empty()) resolved.pop_back();
            continue;
        }
        std::string directory = host_of(root, resolved);
        if (!is_directory(directory)) return result;
        std::string found;
        if (along_working_directory(resolved, working, name, directory, &found)) {
            resolved.push_back(found);
            continue;
        }
        int unreadable = 0;
        if (!find_entry(directory, name, &found, &unreadable)) {
            if (unreadable != 0 && unreadable != ENOENT && unreadable != ENOTDIR) {
                result.error = dos_error_from_errno(unreadable);
                return result;
            }
            if (!last) return result;
            result.error = 0;
            result.exists = false;
            result.parent = directory;
            result.name = name;
            result.host = join_host_path(directory, name);
            return result;
        }
        resolved.push_back(found);
    }
    std::string host = host_of(root, resolved);
    if (resolved.empty()) {
        result.is_root = true;
        result.parent = root;
    } else {
        result.name = resolved.back();
        std::vector<std::string> above(resolved.begin(), resolved.end() - 1);
        result.parent = host_of(root, above);
        if (!is_directory(result.parent)) return result;
    }
    result.error = 0;
    result.exists = true;
    result.host = host;
    return result;
}

}  // namespace posix
