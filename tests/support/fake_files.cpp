// The scripted test platform, file side: an in-memory DOS file system.
#include "support/fake_files.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "support/fake_system.h"

namespace fake {
namespace {

struct Node {
    bool directory = false;
    std::string bytes;
    bool read_only = false;
};

struct Handle {
    std::string path;  // normalised
    uint32_t position = 0;
    pc::Access access = pc::Access::read;
};

struct Failure {
    Call kind;
    uint16_t error;
    uint16_t extended;
    int skip;
};

constexpr uint16_t first_file_handle = 5;
constexpr int default_handle_limit = 15;

struct FileSystem {
    std::set<char> drives;
    std::map<std::string, Node> nodes;  // by normalised path
    std::map<char, std::string> current_directories;
    char current_drive = 'C';
    std::map<uint16_t, Handle> handles;
    std::map<char, long> free_space;  // by drive; missing = unlimited
    int handle_limit = default_handle_limit;
    uint16_t extended = 0;
    std::vector<Failure> failures;
    std::vector<DosCall> log;

    FileSystem() { reset(); }

    void reset() {
        drives.clear();
        nodes.clear();
        current_directories.clear();
        handles.clear();
        failures.clear();
        log.clear();
        current_drive = 'C';
        free_space.clear();
        handle_limit = default_handle_limit;
        extended = 0;
        add_drive('C');
    }

    void add_drive(char letter) {
        letter = char(std::toupper(static_cast<unsigned char>(letter)));
        drives.insert(letter);
        nodes[std::string(1, letter) + ":\\"].directory = true;
    }
};

FileSystem& files() {
    static FileSystem file_system;
    return file_system;
}

// "c:/qd/display/" -> "C:\QD\DISPLAY"; the root stays "C:\".
std::string normalise(const std::string& path) {
    std::string result;
    for (char c : path) {
        if (c == '/') c = '\\';
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        result += c;
    }
    while (result.size() > 3 && result.back() == '\\') result.pop_back();
    return result;
}

std::string parent_of(const std::string& normalised) {
    size_t cut = normalised.rfind('\\');
    if (cut == std::string::npos || cut < 2) return "";
    if (cut == 2) return normalised.substr(0, 3);
    return normalised.substr(0, cut);
}

bool well_formed(const std::string& normalised) {
    return normalised.size() >= 3 && normalised[1] == ':' && normalised[2] == '\\';
}

// 0 when the drive and every directory on the way exist, else path not found.
uint16_t check_way(const std::string& normalised) {
    FileSystem& fs = files();
    if (!well_formed(normalised) || fs.drives.count(normalised[0]) == 0) {
        return pc::dos_path_not_found;
    }
    std::string parent = parent_of(normalised);
    auto found = fs.nodes.find(parent);
    if (found == fs.nodes.end() || !found->second.directory) return pc::dos_path_not_found;
    return 0;
}

// The entry (file or directory) at normalised: 0 with found at it, or the DOS error of
// its missing way or of its absence.
uint16_t find_entry(const std::string& normalised, std::map<std::string, Node>::iterator& found) {
    if (uint16_t error = check_way(normalised)) return error;
    found = files().nodes.find(normalised);
    return found == files().nodes.end() ? pc::dos_file_not_found : 0;
}

void make_way(const std::string& normalised) {
    FileSystem& fs = files();
    fs.add_drive(normalised[0]);
    for (std::string parent = parent_of(normalised); parent.size() > 3;
         parent = parent_of(parent)) {
        fs.nodes[parent].directory = true;
    }
}

DosCall new_call(Call kind) {
    DosCall call{};
    call.kind = kind;
    return call;
}

// A scripted failure that this call takes, recorded in the log.
bool take_failure(DosCall& call, pc::DosResult& result) {
    FileSystem& fs = files();
    bool fired = false;
    for (auto it = fs.failures.begin(); it != fs.failures.end();) {
        if (it->kind != call.kind) {
            ++it;
        } else if (it->skip == 0 && !fired) {
            fired = true;
            result = {it->error, 0};
            fs.extended = it->extended != 0 ? it->extended : it->error;
            it = fs.failures.erase(it);
        } else {
            if (it->skip > 0) --it->skip;
            ++it;
        }
    }
    if (fired) {
        call.error = result.error;
        fs.log.push_back(call);
    }
    return fired;
}

pc::DosResult finish(DosCall& call, uint16_t error, uint16_t value = 0) {
    FileSystem& fs = files();
    call.error = error;
    if (error != 0) fs.extended = error;
    fs.log.push_back(call);
    return {error, error == 0 ? value : uint16_t(0)};
}

bool is_standard(uint16_t handle) { return handle <= 2; }

uint16_t new_handle(const std::string& normalised, pc::Access access) {
    FileSystem& fs = files();
    uint16_t handle = first_file_handle;
    while (fs.handles.count(handle) != 0) ++handle;
    fs.handles[handle] = Handle{normalised, 0, access};
    return handle;
}

// The open handle that a read or write goes through, or null with DOS's error for it: an
// unknown handle, or one opened for the other direction only (refused).
Handle* transfer_handle(uint16_t handle, pc::Access refused, uint16_t& error) {
    auto open = files().handles.find(handle);
    if (open == files().handles.end()) {
        error = pc::dos_invalid_handle;
        return nullptr;
    }
    if (open->second.access == refused) {
        error = pc::dos_access_denied;
        return nullptr;
    }
    return &open->second;
}

// A read or write once it has started: its call, and the handle it goes through, or
// null when it has already ended with result (an injected failure, or the handle's error).
struct Transfer {
    DosCall call;
    Handle* open;
    pc::DosResult result;
};

// The opening sequence of every read and write: the call, then an injected failure or
// the handle (refused: the direction the handle must not have been opened for).
Transfer start_transfer(Call kind, uint16_t handle, uint16_t count, pc::Access refused) {
    Transfer transfer{new_call(kind), nullptr, {0, 0}};
    transfer.call.handle = handle;
    transfer.call.requested = count;
    if (take_failure(transfer.call, transfer.result)) return transfer;
    uint16_t error = 0;
    transfer.open = transfer_handle(handle, refused, error);
    if (transfer.open == nullptr) transfer.result = finish(transfer.call, error);
    return transfer;
}

Node* file_node(const std::string& path) {
    auto found = files().nodes.find(normalise(path));
    if (found == files().nodes.end() || found->second.directory) return nullptr;
    return &found->second;
}

}  // namespace

void reset_files() { files().reset(); }

void add_drive(char letter) { files().add_drive(letter); }

void add_directory(const std::string& path) {
    std::string normalised = normalise(path);
    make_way(normalised);
    files().nodes[normalised].directory = true;
}

void add_file(const std::string& path, const std::string& bytes, bool read_only) {
    std::string normalised = normalise(path);
    make_way(normalised);
    Node& node = files().nodes[normalised];
    node.directory = false;
    node.bytes = bytes;
    node.read_only = read_only;
}

bool file_exists(const std::string& path) { return file_node(path) != nullptr; }

std::string file_bytes(const std::string& path) {
    Node* node = file_node(path);
    return node != nullptr ? node->bytes : std::string();
}

bool is_read_only(const std::string& path) {
    Node* node = file_node(path);
    return node != nullptr && node->read_only;
}

void set_current_drive(char letter) {
    files().current_drive = char(std::toupper(static_cast<unsigned char>(letter)));
}

void set_current_directory(char letter, const std::string& directory) {
    files().current_directories[char(std::toupper(static_cast<unsigned char>(letter)))] = directory;
}

void set_free_space(char drive, long bytes) {
    files().free_space[char(std::toupper(static_cast<unsigned char>(drive)))] = bytes;
}
void set_handle_limit(int handles) { files().handle_limit = handles; }
int open_handles() { return int(files().handles.size()); }

void fail_call(Call kind, uint16_t error, uint16_t extended, int skip) {
    files().failures.push_back(Failure{kind, error, extended, skip});
}

void set_extended_error(uint16_t extended) { files().extended = extended; }

std::vector<DosCall>& calls() { return files().log; }

std::vector<DosCall> calls_of(Call kind) {
    std::vector<DosCall> result;
    for (const DosCall& call : files().log) {
        if (call.kind == kind) result.push_back(call);
    }
    return result;
}

}  // namespace fake

// ---- the platform's file calls ----------------------------------------------------------

namespace pc {

using fake::Call;
using fake::DosCall;

DosResult open_file(const char* path, Access access) {
    DosCall call = fake::new_call(Call::open);
    call.path = path;
    call.access = access;
    DosResult failed;
    if (fake::take_failure(call, failed)) return failed;
    fake::FileSystem& fs = fake::files();
    std::string normalised = fake::normalise(path);
    if (uint16_t error = fake::check_way(normalised)) return fake::finish(call, error);
    auto found = fs.nodes.find(normalised);
    if (found == fs.nodes.end()) return fake::finish(call, dos_file_not_found);
    if (found->second.directory) return fake::finish(call, dos_access_denied);
    if (found->second.read_only && access != Access::read) {
        return fake::finish(call, dos_access_denied);
    }
    if (int(fs.handles.size()) >= fs.handle_limit) {
        return fake::finish(call, dos_too_many_open_files);
    }
    call.handle = fake::new_handle(normalised, access);
    return fake::finish(call, 0, call.handle);
}

namespace {

// 3Ch empties a file that is there; 5Bh (new_only) refuses any name that is there.
DosResult create_node(Call kind, const char* path, bool new_only) {
    DosCall call = fake::new_call(kind);
    call.path = path;
    call.access = Access::read_write;
    DosResult failed;
    if (fake::take_failure(call, failed)) return failed;
    fake::FileSystem& fs = fake::files();
    std::string normalised = fake::normalise(path);
    if (uint16_t error = fake::check_way(normalised)) return fake::finish(call, error);
    auto found = fs.nodes.find(normalised);
    if (found != fs.nodes.end() && new_only) return fake::finish(call, dos_file_exists);
    if (found != fs.nodes.end() && (found->second.directory || found->second.read_only)) {
        return fake::finish(call, dos_access_denied);
    }
    if (int(fs.handles.size()) >= fs.handle_limit) {
        return fake::finish(call, dos_too_many_open_files);
    }
    fs.nodes[normalised] = fake::Node{};
    call.handle = fake::new_handle(normalised, Access::read_write);
    return fake::finish(call, 0, call.handle);
}

}  // namespace

DosResult create_file(const char* path) { return create_node(Call::create, path, false); }

DosResult create_new_file(const char* path) { return create_node(Call::create_new, path, true); }

DosResult file_attributes(const char* path) {
    DosCall call = fake::new_call(Call::attributes);
    call.path = path;
    DosResult failed;
    if (fake::take_failure(call, failed)) return failed;
    fake::FileSystem& fs = fake::files();
    std::string normalised = fake::normalise(path);
    if (uint16_t error = fake::check_way(normalised)) return {error, 0};
    auto found = fs.nodes.find(normalised);
    if (found == fs.nodes.end()) return {dos_file_not_found, 0};
    uint16_t attributes = found->second.directory ? attribute_directory : 0;
    if (found->second.read_only) attributes |= attribute_read_only;
    return {0, attributes};
}

// The scripted machine names files as DOS does.
DosResult named_attributes(const char* name) { return file_attributes(name); }
DosResult open_named_for_reading(const char* name) { return open_file(name, Access::read); }
char name_separator(const char*) { return '\\'; }
// Within one directory, never over a name that is there (access denied, as DOS).
DosResult rename_file(const char* from, const char* to) {
    DosCall call = fake::new_call(Call::rename);
    call.path = from;
    DosResult failed;
    if (fake::take_failure(call, failed)) return failed;
    fake::FileSystem& fs = fake::files();
    std::string source = fake::normalise(from), target = fake::normalise(to);
    std::map<std::string, fake::Node>::iterator found;
    if (uint16_t error = fake::find_entry(source, found)) return fake::finish(call, error);
    if (found->second.directory || fs.nodes.count(target) != 0 ||
        fake::parent_of(source) != fake::parent_of(target))
        return fake::finish(call, dos_access_denied);
    fs.nodes[target] = found->second;
    fs.nodes.erase(source);
    return fake::finish(call, 0, 0);
}

DosResult delete_file(const char* path) {
    DosCall call = fake::new_call(Call::remove);
    call.path = path;
    DosResult failed;
    if (fake::take_failure(call, failed)) return failed;
    std::map<std::string, fake::Node>::iterator found;
    if (uint16_t error = fake::find_entry(fake::normalise(path), found))
        return fake::finish(call, error);
    if (found->second.directory || found->second.read_only)
        return fake::finish(call, dos_access_denied);
    fake::files().nodes.erase(found);
    return fake::finish(call, 0, 0);
}

DosResult read_file(uint16_t handle, void* buffer, uint16_t count) {
    if (fake::is_standard(handle)) return fake::standard_read(handle, buffer, count);
    fake::Transfer transfer = fake::start_transfer(Call::read, handle, count, Access::write);
    if (transfer.open == nullptr) return transfer.result;
    DosCall& call = transfer.call;
    fake::Handle* open = transfer.open;
    const std::string& bytes = fake::files().nodes[open->path].bytes;
    uint32_t position = open->position;
    uint32_t available = position < bytes.size() ? uint32_t(bytes.size()) - position : 0;
    uint16_t done = uint16_t(std::min<uint32_t>(count, available));
    if (done > 0) std::copy_n(bytes.data() + position, done, static_cast<char*>(buffer));
    open->position += done;
    call.done = done;
    return fake::finish(call, 0, done);
}

DosResult write_file(uint16_t handle, const void* buffer, uint16_t count) {
    if (fake::is_standard(handle)) return fake::standard_write(handle, buffer, count);
    fake::Transfer transfer = fake::start_transfer(Call::write, handle, count, Access::read);
    if (transfer.open == nullptr) return transfer.result;
    DosCall& call = transfer.call;
    fake::Handle* open = transfer.open;
    fake::FileSystem& fs = fake::files();
    std::string& bytes = fs.nodes[open->path].bytes;
    uint32_t position = open->position;
    if (count == 0) {  // DOS: a write of no bytes sets the file's length
        bytes.resize(position);
        return fake::finish(call, 0, 0);
    }
    uint32_t done = count;
    auto free = fs.free_space.find(open->path[0]);
    bool limited = free != fs.free_space.end() && free->second >= 0;
    if (limited) {
        // Only growth of the file takes free space.
        uint32_t inside = position < bytes.size() ? uint32_t(bytes.size()) - position : 0;
        done = std::min<uint32_t>(count, inside + uint32_t(free->second));
    }
    const char* from = static_cast<const char*>(buffer);
    size_t old_size = bytes.size();
    if (position + done > bytes.size()) bytes.resize(position + done, '\0');
    std::copy_n(from, done, bytes.begin() + position);
    if (limited && bytes.size() > old_size) free->second -= long(bytes.size() - old_size);
    open->position += done;
    call.done = uint16_t(done);
    call.bytes.assign(from, done);
    return fake::finish(call, 0, uint16_t(done));
}

Result<uint32_t> seek_file(uint16_t handle, int32_t offset, SeekFrom from) {
    DosCall call = fake::new_call(Call::seek);
    call.handle = handle;
    call.offset = offset;
    call.from = from;
    if (fake::is_standard(handle)) return {0, 0};
    DosResult failed;
    if (fake::take_failure(call, failed)) return {failed.error, 0};
    fake::FileSystem& fs = fake::files();
    auto open = fs.handles.find(handle);
    if (open == fs.handles.end()) return {fake::finish(call, dos_invalid_handle).error, 0};
    int64_t base = 0;
    if (from == SeekFrom::current) base = open->second.position;
    if (from == SeekFrom::end) base = int64_t(fs.nodes[open->second.path].bytes.size());
    int64_t target = base + offset;
    if (target < 0) return {fake::finish(call, dos_invalid_function).error, 0};
    open->second.position = uint32_t(target);
    call.position = uint32_t(target);
    return {fake::finish(call, 0).error, uint32_t(target)};
}

DosResult close_file(uint16_t handle) {
    DosCall call = fake::new_call(Call::close);
    call.handle = handle;
    DosResult failed;
    if (fake::take_failure(call, failed)) {
        fake::files().handles.erase(handle);  // DOS lets go of a handle it fails to close
        return failed;
    }
    if (fake::is_standard(handle)) return fake::finish(call, 0);
    fake::FileSystem& fs = fake::files();
    if (fs.handles.erase(handle) == 0) return fake::finish(call, dos_invalid_handle);
    return fake::finish(call, 0);
}

uint16_t extended_error() {
    DosCall call = fake::new_call(Call::extended_error);
    fake::files().log.push_back(call);
    return fake::files().extended;
}

uint8_t current_drive() {
    DosCall call = fake::new_call(Call::current_drive);
    fake::files().log.push_back(call);
    return uint8_t(fake::files().current_drive - 'A');
}

DosResult current_directory(uint8_t drive, char* buffer) {
    DosCall call = fake::new_call(Call::current_directory);
    DosResult failed;
    if (fake::take_failure(call, failed)) return failed;
    fake::FileSystem& fs = fake::files();
    char letter = drive == 0 ? fs.current_drive : char('A' + drive - 1);
    call.path = std::string(1, letter) + ":";
    if (drive > 26 || fs.drives.count(letter) == 0) {
        return fake::finish(call, dos_invalid_drive);
    }
    std::string directory = fake::normalise(fs.current_directories[letter]);
    // As the stand-in does: a directory that does not fit the buffer is refused, not cut.
    if (directory.size() >= pc::current_directory_size) {
        return fake::finish(call, dos_invalid_drive);
    }
    std::copy(directory.begin(), directory.end(), buffer);
    buffer[directory.size()] = '\0';
    return fake::finish(call, 0);
}

}  // namespace pc
