// ERASE (and DEL): deletes every file in one directory that a DOS pattern names.
// Directories never match. A read-only file (owner write bit clear) is skipped with a
// message, also for root. "File not found" when nothing matches, "Path not found" when
// the directory is missing. Nothing is asked: "*.*" deletes without a question.
#include <ctype.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "doscmd/commands.h"
#include "doscmd/messages.h"
#include "doscmd/pattern.h"
#include "platform/posix/dos_paths.h"

namespace doscmd {
namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

// The pattern's directory part as a DOS path ("" stands for the current one) and its
// last component.
void split_pattern(const std::string& pattern, std::string* directory, std::string* name) {
    size_t cut = pattern.find_last_of("\\/");
    if (cut == std::string::npos && pattern.size() >= 2 && pattern[1] == ':') cut = 1;
    if (cut == std::string::npos) {
        directory->assign(1, '.');  // not = ".": g++ 12 warns falsely (-Wrestrict)
        *name = pattern;
        return;
    }
    *directory = pattern.substr(0, cut + 1);
    *name = pattern.substr(cut + 1);
    if (!is_separator(directory->back())) *directory += '.';  // "C:" = C's current one
}

std::vector<std::string> entries_of(const std::string& host_directory) {
    std::vector<std::string> names;
    DIR* listing = opendir(host_directory.c_str());
    if (listing == nullptr) return names;
    while (const dirent* entry = readdir(listing)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(listing);
    std::sort(names.begin(), names.end());
    return names;
}

bool is_directory(const std::string& host) {
    struct stat info;
    return stat(host.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool is_read_only(const std::string& host) {
    struct stat info;
    return stat(host.c_str(), &info) == 0 && (info.st_mode & S_IWUSR) == 0;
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
         posix::drive_root(static_cast<uint8_t>(posix::upper_ascii(pattern[0]) - 'A')) == nullptr)) {
        say(Message::invalid_drive);
        return;
    }

    std::string directory, wanted;
    split_pattern(pattern, &directory, &wanted);
    posix::HostPath place = posix::resolve_dos_path(directory.c_str());
    if (place.error != 0 || !place.exists || !is_directory(place.host)) {
        say(Message::path_not_found);
        return;
    }

    bool matched = false;
    if (!wanted.empty()) {
        for (const std::string& name : entries_of(place.host)) {
            if (!matches(wanted, name)) continue;
            std::string host = posix::join_host_path(place.host, name);
            if (is_directory(host)) continue;
            matched = true;
            if (is_read_only(host) || unlink(host.c_str()) != 0)
                say(Message::access_denied, name.c_str());
        }
    }
    if (!matched) say(Message::file_not_found);
}

}  // namespace doscmd
