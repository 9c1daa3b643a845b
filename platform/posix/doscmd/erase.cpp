// ERASE (and DEL): deletes every file in one directory that a DOS pattern names.
// Directories never match. A read-only file (owner write bit clear) is skipped with a
// message, also for root. "File not found" when nothing matches, "Path not found" when
// the directory is missing. Nothing is asked: "*.*" deletes without a question.
#include <ctype.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/posix/dos_paths.h"
#include "platform/posix/doscmd/commands.h"
#include "platform/posix/doscmd/messages.h"
#include "platform/posix/doscmd/pattern.h"
#include "platform/posix/host_directory.h"

namespace doscmd {
namespace {

// The pattern's directory part as a DOS path ("" stands for the current one) and its
// last component.
void split_pattern(const std::string& pattern, std::string* directory, std::string* name) {
    size_t cut = std::string::npos;
    for (size_t i = 0; i < pattern.size(); ++i)
        if (posix::is_separator(pattern[i])) cut = i;
    if (cut == std::string::npos && pattern.size() >= 2 && pattern[1] == ':') cut = 1;
    if (cut == std::string::npos) {
        directory->assign(1, '.');  // not = ".": g++ 12 warns falsely (-Wrestrict)
        *name = pattern;
        return;
    }
    *directory = pattern.substr(0, cut + 1);
    *name = pattern.substr(cut + 1);
    if (!posix::is_separator(directory->back())) *directory += '.';  // "C:" = C's current one
}

// The entry's kind by its status, links followed; one that has none (a link whose target
// is missing) is neither a directory nor read-only.
struct EntryKind {
    bool directory = false;
    bool read_only = false;
};

EntryKind kind_of(int directory, const std::string& name) {
    struct stat status;
    bool dangling_link;
    if (posix::entry_status(directory, name, &status, &dangling_link) != 0) return EntryKind();
    return EntryKind{S_ISDIR(status.st_mode), posix::is_read_only(status)};
}

// The directory a DOS path names, opened, and its names in byte order; false when it
// is missing or cannot be read.
bool list_directory(const std::string& dos_path, posix::DirectoryHandle* listing,
                    std::vector<std::string>* names) {
    posix::HostPath place = posix::resolve_dos_path(dos_path.c_str());
    if (place.error != 0 || !place.exists) return false;
    if (posix::open_named_directory(place, listing) != 0) return false;
    if (posix::list_names(listing->fd(), names) != 0) return false;
    std::sort(names->begin(), names->end());
    return true;
}

// Deletes the files in the pattern's directory that its last component matches.
void erase_files(const std::string& pattern) {
    std::string directory, wanted;
    split_pattern(pattern, &directory, &wanted);
    posix::DirectoryHandle listing;
    std::vector<std::string> names;
    if (!list_directory(directory, &listing, &names)) {
        say(Message::path_not_found);
        return;
    }
    bool matched = false;
    for (const std::string& name : names) {
        if (wanted.empty() || !matches(wanted, name)) continue;
        EntryKind kind = kind_of(listing.fd(), name);
        if (kind.directory) continue;
        matched = true;
        if (kind.read_only || unlinkat(listing.fd(), name.c_str(), 0) != 0)
            say(Message::access_denied, name.c_str());
    }
    if (!matched) say(Message::file_not_found);
}

}  // namespace

void erase_command(const std::vector<std::string>& parameters) {
    std::vector<std::string> names;
    for (const std::string& parameter : parameters) {
        if (parameter[0] == '/') {
            say(Message::invalid_switch, parameter.c_str());
            return;
        }
        names.push_back(parameter);
    }
    if (names.empty()) {
        say(Message::required_parameter_missing);
        return;
    }
    if (names.size() > 1) {
        say(Message::too_many_parameters, names[1].c_str());
        return;
    }
    const std::string& pattern = names[0];
    if (pattern.size() >= 2 && pattern[1] == ':' &&
        (!isalpha(static_cast<unsigned char>(pattern[0])) ||
         posix::drive_root(static_cast<uint8_t>(posix::upper_ascii(pattern[0]) - 'A')) ==
             nullptr)) {
        say(Message::invalid_drive);
        return;
    }

    erase_files(pattern);
}

}  // namespace doscmd
