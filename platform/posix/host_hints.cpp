// Host hints (see host_hints.h). A hint reads
//   <program>: <DOS path> (<host path>): <cause>; <fix>
// and is written with an LF, as Linux text is, to standard error.
#include "platform/posix/host_hints.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/pc.h"
#include "platform/posix/command_line.h"
#include "platform/posix/fixed_text.h"
#include "platform/posix/write_all.h"

namespace posix {
namespace {

// The hint being made, and the one pending; a hint longer than it holds is left out.
using HintText = FixedText<3 * PATH_MAX>;
HintText pending;

uint8_t drive_of(const char* dos_path) {
    if (dos_path[0] != '\0' && dos_path[1] == ':') {
        char letter = upper_ascii(dos_path[0]);
        if (letter >= 'A' && letter <= 'Z') return static_cast<uint8_t>(letter - 'A');
    }
    return current_drive_index();
}

void drive_entry(HintText& hint, uint8_t drive) {
    hint.append(drive_entry_prefix).append(static_cast<char>('A' + drive));
}

void head(HintText& hint, const char* dos_path) {
    hint.clear();
    hint.append(program_name()).append(": ").append(dos_path);
}

void not_mapped(HintText& hint, uint8_t drive) {
    hint.append("not mapped to a host directory; set ");
    drive_entry(hint, drive);
    hint.append(" to the directory that is its root");
}

void unmapped(HintText& hint, const char* dos_path, uint8_t drive) {
    head(hint, dos_path);
    hint.append(": drive ").append(static_cast<char>('A' + drive)).append(" is ");
    not_mapped(hint, drive);
}

// A directory on the way that the lookup found missing (the resolver names it).
bool directory_missing(const HostPath& entry) {
    return entry.error == ENOENT && entry.name[0] != '\0';
}

// The cause of a failed lookup as "(host): cause; fix", or "" when it is not the host's.
void lookup_cause(HintText& hint, const char* dos_path, const HostPath& entry, Lookup lookup) {
    hint.clear();
    uint8_t drive = drive_of(dos_path);
    if (drive_root(drive) == nullptr) return unmapped(hint, dos_path, drive);
    if (directory_missing(entry)) {
        head(hint, dos_path);
        hint.append(" (").append(entry.host).append("): no directory ").append(entry.name);
        hint.append(" in ").append(entry.parent).append("; create it, or set ");
        drive_entry(hint, drive);
        hint.append(" to the directory that holds it");
        return;
    }
    if (entry.error != 0 || entry.exists || lookup == Lookup::may_be_missing) return;
    head(hint, dos_path);
    hint.append(" (").append(entry.host).append("): no file ").append(entry.name);
    hint.append(" in ").append(entry.parent);
    if (!working_directory_outside_drives()) {
        hint.append("; run the program in the directory that holds it");
        return;
    }
    char working[PATH_MAX];
    hint.append("; the working directory ");
    hint.append(getcwd(working, sizeof working) != nullptr ? working : "?");
    hint.append(" lies outside every mapped drive, so drive C stands at its root: run the ");
    hint.append("program in a directory under a drive's root");
}

// Where the stand-in interpreter is: beside this program, as installed.
void doscmd_path(HintText& hint) {
    char self[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        self[length] = '\0';
        char* slash = strrchr(self, '/');
        FixedText<PATH_MAX> path;
        path.append(self, slash != nullptr ? static_cast<size_t>(slash - self) + 1 : 0);
        path.append("doscmd");
        if (path.fits() && access(path.c_str(), X_OK) == 0) {
            hint.append(path.c_str());
            return;
        }
    }
    hint.append("doscmd");
}

}  // namespace

void note_lookup(const char* dos_path, const HostPath& entry, Lookup lookup) {
    lookup_cause(pending, dos_path, entry, lookup);
}

void note_unmapped_drive(uint8_t drive) {
    pending.clear();
    pending.append(program_name()).append(": drive ").append(static_cast<char>('A' + drive));
    pending.append(": ");
    not_mapped(pending, drive);
}

void note_interpreter(const char* dos_path, const HostPath& entry, int error) {
    pending.clear();
    if (error == 0) return;
    uint8_t drive = drive_of(dos_path);
    if (drive_root(drive) == nullptr) return unmapped(pending, dos_path, drive);
    bool from_comspec = getenv("COMSPEC") != nullptr;
    bool on_the_way = directory_missing(entry);
    pending.append(program_name()).append(": command interpreter ").append(dos_path);
    pending.append(" (").append(entry.host);
    pending.append(from_comspec ? ", from COMSPEC" : ", the default when COMSPEC is not set");
    pending.append("): ");
    if (on_the_way)
        pending.append("no directory ").append(entry.name).append(" in ").append(entry.parent);
    else
        pending.append(entry.exists ? "not an executable file" : "no such file");
    pending.append("; ");
    // A link needs the directory it goes in; COMSPEC can always name doscmd instead.
    const char set_comspec[] = "set COMSPEC to the DOS path of doscmd";
    if (on_the_way) {
        pending.append(set_comspec);
        return;
    }
    if (from_comspec) pending.append(set_comspec).append(", or ");
    pending.append("link doscmd there (ln -s ");
    doscmd_path(pending);
    pending.append(" ").append(entry.host).append(")");
    if (!from_comspec) pending.append(", or ").append(set_comspec);
}

void write_host_hint() {
    bool whole = pending.fits() && !pending.empty();
    if (whole) pending.append('\n');
    if (whole && pending.fits()) write_all(2, pending.c_str(), pending.size());
    pending.clear();
}

}  // namespace posix
