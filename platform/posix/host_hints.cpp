// Host hints (see host_hints.h). A hint reads
//   <program>: <DOS path> (<host path>): <cause>; <fix>
// and is written with an LF, as Linux text is, to standard error.
#include "platform/posix/host_hints.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/pc.h"
#include "platform/posix/command_line.h"

namespace posix {
namespace {

std::string& pending() {
    static std::string hint;
    return hint;
}

uint8_t drive_of(const char* dos_path) {
    if (dos_path[0] != '\0' && dos_path[1] == ':') {
        char letter = upper_ascii(dos_path[0]);
        if (letter >= 'A' && letter <= 'Z') return static_cast<uint8_t>(letter - 'A');
    }
    return current_drive_index();
}

std::string drive_entry(uint8_t drive) {
    return std::string(drive_entry_prefix) + static_cast<char>('A' + drive);
}

std::string working_directory() {
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer) == nullptr) return "?";
    return buffer;
}

std::string head(const char* dos_path) { return std::string(program_name()) + ": " + dos_path; }

std::string not_mapped(uint8_t drive) {
    return std::string("not mapped to a host directory; set ") + drive_entry(drive) +
           " to the directory that is its root";
}

std::string unmapped(const char* dos_path, uint8_t drive) {
    return head(dos_path) + ": drive " + static_cast<char>('A' + drive) + " is " +
           not_mapped(drive);
}

// A directory on the way that the lookup found missing (the resolver names it).
bool directory_missing(const HostPath& entry) {
    return entry.error == pc::dos_path_not_found && !entry.name.empty();
}

// The cause of a failed lookup as "(host): cause; fix", or "" when it is not the host's.
std::string lookup_cause(const char* dos_path, const HostPath& entry, Lookup lookup) {
    uint8_t drive = drive_of(dos_path);
    if (drive_root(drive) == nullptr) return unmapped(dos_path, drive);
    if (directory_missing(entry))
        return head(dos_path) + " (" + entry.host + "): no directory " + entry.name + " in " +
               entry.parent + "; create it, or set " + drive_entry(drive) +
               " to the directory that holds it";
    if (entry.error != 0 || entry.exists || lookup == Lookup::may_be_missing) return "";
    std::string hint =
        head(dos_path) + " (" + entry.host + "): no file " + entry.name + " in " + entry.parent;
    if (working_directory_outside_drives())
        return hint + "; the working directory " + working_directory() +
               " lies outside every mapped drive, so drive C stands at its root: run the " +
               "program in a directory under a drive's root";
    return hint + "; run the program in the directory that holds it";
}

// Where the stand-in interpreter is: beside this program, as installed.
std::string doscmd_path() {
    char self[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return "doscmd";
    std::string path(self, static_cast<size_t>(length));
    path = path.substr(0, path.rfind('/') + 1) + "doscmd";
    return access(path.c_str(), X_OK) == 0 ? path : "doscmd";
}

}  // namespace

void note_lookup(const char* dos_path, const HostPath& entry, Lookup lookup) {
    pending() = lookup_cause(dos_path, entry, lookup);
}

void note_unmapped_drive(uint8_t drive) {
    pending() = std::string(program_name()) + ": drive " + static_cast<char>('A' + drive) + ": " +
                not_mapped(drive);
}

void note_interpreter(const char* dos_path, const HostPath& entry, uint16_t dos_error) {
    pending().clear();
    if (dos_error == 0) return;
    uint8_t drive = drive_of(dos_path);
    if (drive_root(drive) == nullptr) {
        pending() = unmapped(dos_path, drive);
        return;
    }
    bool from_comspec = getenv("COMSPEC") != nullptr;
    std::string host = entry.host;
    std::string cause = entry.exists ? "not an executable file" : "no such file";
    bool on_the_way = directory_missing(entry);
    if (on_the_way) cause = "no directory " + entry.name + " in " + entry.parent;
    // A link needs the directory it goes in; COMSPEC can always name doscmd instead.
    const std::string set_comspec = "set COMSPEC to the DOS path of doscmd";
    const std::string link = "link doscmd there (ln -s " + doscmd_path() + " " + host + ")";
    std::string fix = set_comspec;
    if (!on_the_way)
        fix = from_comspec ? set_comspec + ", or " + link : link + ", or " + set_comspec;
    pending() = std::string(program_name()) + ": command interpreter " + dos_path + " (" + host +
                (from_comspec ? ", from COMSPEC" : ", the default when COMSPEC is not set") +
                "): " + cause + "; " + fix;
}

void write_host_hint() {
    std::string line = pending();
    pending().clear();
    if (line.empty()) return;
    line += '\n';
    size_t done = 0;
    while (done < line.size()) {
        ssize_t written = write(2, line.data() + done, line.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        done += static_cast<size_t>(written);
    }
}

}  // namespace posix
