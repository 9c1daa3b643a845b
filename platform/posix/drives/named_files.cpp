// Names handed over by a program's caller: a host path (absolute, or relative to the
// working directory) unless it has the DOS form "X:...", which goes through the drives.
// Such a file is only ever read, so it may lie outside the drives. The last name is
// looked up in any letter case where its exact spelling is missing (a BBS on Linux may
// write door.sys where DOOR.SYS is asked for).
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/pc.h"
#include "platform/posix/drives/dos_paths.h"
#include "platform/posix/drives/host_directory.h"
#include "platform/posix/drives/name_listing.h"
#include "platform/posix/hints/host_errors.h"
#include "platform/posix/hints/host_hints.h"

namespace {

bool is_dos_form(const char* name) {
    char letter = static_cast<char>(name[0] & ~0x20);
    return letter >= 'A' && letter <= 'Z' && name[1] == ':';
}

// The name with its last name as the directory spells it, into spelled (PATH_MAX bytes):
// 0, or the errno of the lookup (ENOENT when nothing matches).
int spelled_name(const char* name, char* spelled) {
    size_t length = strlen(name);
    if (length >= PATH_MAX) return ENAMETOOLONG;
    memcpy(spelled, name, length + 1);
    char* slash = strrchr(spelled, '/');
    const char* last = slash == nullptr ? spelled : slash + 1;
    if (*last == '\0') return ENOENT;
    char directory[PATH_MAX];
    size_t directory_length = slash == nullptr ? 0 : static_cast<size_t>(slash - spelled);
    memcpy(directory, spelled, directory_length);
    directory[directory_length] = '\0';
    const char* opened_name = slash == nullptr ? "." : directory_length == 0 ? "/" : directory;
    int fd;
    int error = posix::open_at(AT_FDCWD, opened_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC, &fd);
    if (error != 0) return error;
    char found[NAME_MAX + 1];
    error = posix::find_listed_name(fd, nullptr, last, found);
    close(fd);
    if (error != 0) return error;
    size_t found_length = strlen(found);
    size_t start = static_cast<size_t>(last - spelled);
    if (start + found_length >= PATH_MAX) return ENAMETOOLONG;
    memcpy(spelled + start, found, found_length + 1);
    return 0;
}

// The status of what name stands for, into status and the spelling found into spelled:
// 0 or the errno.
int look_up(const char* name, char* spelled, struct stat* status) {
    if (stat(name, status) == 0) {
        size_t length = strlen(name);
        if (length >= PATH_MAX) return ENAMETOOLONG;
        memcpy(spelled, name, length + 1);
        return 0;
    }
    if (errno != ENOENT) return errno;
    int error = spelled_name(name, spelled);
    if (error != 0) return error;
    return stat(spelled, status) == 0 ? 0 : errno;
}

// The attribute bits of a status.
pc::DosResult attributes_of(const struct stat& status) {
    uint16_t attributes = S_ISDIR(status.st_mode) ? pc::attribute_directory : 0;
    if (posix::is_read_only(status)) attributes |= pc::attribute_read_only;
    return posix::success(attributes);
}

}  // namespace

// A probe: it leaves the host hint as it is.
pc::DosResult pc::named_attributes(const char* name) {
    if (is_dos_form(name)) {
        posix::HostPath entry = posix::resolve_dos_path(name);
        if (entry.error != 0) return posix::failure(posix::dos_error_on_the_way(entry.error));
        if (!entry.exists || !entry.has_status) return posix::failure(dos_file_not_found);
        return attributes_of(entry.status);
    }
    char spelled[PATH_MAX];
    struct stat status;
    int error = look_up(name, spelled, &status);
    if (error != 0) return posix::failure_from_errno(error);
    return attributes_of(status);
}
pc::DosResult pc::open_named_for_reading(const char* name) {
    if (is_dos_form(name)) return open_file(name, Access::read);
    char spelled[PATH_MAX];
    struct stat status;
    int error = look_up(name, spelled, &status);
    if (error == 0 && !S_ISREG(status.st_mode)) error = S_ISDIR(status.st_mode) ? EISDIR : EACCES;
    int fd = -1;
    // Never waits for a FIFO's other end; no close-on-exec, as every DOS handle.
    if (error == 0) error = posix::open_at(AT_FDCWD, spelled, O_RDONLY | O_NONBLOCK, &fd);
    if (error != 0) {
        posix::note_named_failure(name, error);
        return posix::failure_from_errno(error);
    }
    if (fd > 0xFFFF) {
        close(fd);
        return posix::failure(dos_too_many_open_files);
    }
    return posix::success(static_cast<uint16_t>(fd));
}

char pc::name_separator(const char* directory) { return is_dos_form(directory) ? '\\' : '/'; }
