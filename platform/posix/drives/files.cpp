// DOS file handles on host descriptors: open, create, read, write, seek, close, and the
// current drive and directory.
//
// Handles are the host descriptors (0, 1 and 2 the standard handles). They are opened
// without close-on-exec, so a child started by execute inherits them as DOS children do.
// A file whose owner write bit is clear is read-only: a writing open or a create over it
// is refused with access denied, also for root. Files are opened in the directory that
// the lookup of their name walked to. An open that can write never reaches a file outside
// the drives (drive_writes.h), and a create writes through the descriptor it made: an
// existing file is emptied through it, never by name.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/pc.h"
#include "platform/posix/drives/dos_paths.h"
#include "platform/posix/drives/drive_writes.h"
#include "platform/posix/drives/file_positions.h"
#include "platform/posix/drives/host_directory.h"
#include "platform/posix/drives/name_listing.h"
#include "platform/posix/drives/run_lock.h"
#include "platform/posix/hints/host_errors.h"
#include "platform/posix/hints/host_hints.h"
#include "platform/posix/terminal/display.h"
#include "platform/posix/terminal/standard_output.h"
#include "platform/posix/terminal/terminal.h"
#include "platform/posix/write_all.h"

namespace {

// Extended error "cannot make directory entry", as DOS reports a full directory.
constexpr uint16_t cannot_make = pc::dos_cannot_make;

// Output to the standard handles follows what the display has queued.
// Bytes written to a standard handle that is the terminal move its cursor behind the
// display's back.
void before_standard_write(uint16_t handle) {
    if (handle != 1 && handle != 2) return;
    posix::flush_terminal();
    posix::display_cursor_moved();
}

// Refusals that the entry's status tells: a directory, or writing a read-only file.
bool refused(const struct stat& status, int flags) {
    bool writing = (flags & O_ACCMODE) != O_RDONLY;
    return S_ISDIR(status.st_mode) || (writing && posix::is_read_only(status));
}

// Opens the entry in its directory (EINTR retried): 0 or the errno. A writing open stays
// inside the drives, and what it opened is looked at: a directory, or a read-only file,
// is refused.
int open_entry(const posix::HostPath& entry, int flags, int* fd,
               posix::WriteTarget target = posix::WriteTarget::existing) {
    if ((flags & O_ACCMODE) == O_RDONLY)
        return posix::open_at(entry.directory.fd(), entry.name, flags, fd);
    int error = posix::open_inside_drives(entry.directory.fd(), entry.name, flags, target, fd);
    if (error != 0 || target == posix::WriteTarget::new_file) return error;
    struct stat status;
    error = posix::status_of_descriptor(*fd, &status);
    if (error == 0 && refused(status, flags)) error = EACCES;
    if (error != 0) close(*fd);
    return error;
}

// A descriptor as a DOS handle; one above what a handle holds is refused.
pc::DosResult handle_of(int fd) {
    if (fd > 0xFFFF) {
        close(fd);
        return posix::failure(pc::dos_too_many_open_files);
    }
    posix::position_at_start(fd);
    return posix::success(static_cast<uint16_t>(fd));
}

int flags_of(pc::Access access) {
    if (access == pc::Access::write) return O_WRONLY;
    if (access == pc::Access::read_write) return O_RDWR;
    return O_RDONLY;
}

// No disk file: DOS's critical error "unknown unit" (a channel is never a device).
constexpr uint16_t not_a_disk_file = pc::device_error_flag | 0x01;

// How an open or create of a looked-up entry ended, as its DOS error and the cause that its
// one hint is made from (note_cause).
struct OpenCause {
    enum class Kind : uint8_t {
        none,        // nothing beyond the lookup's hint: a handle for reading, or a failure
                     // that the lookup tells
        written,     // a handle that can write
        not_a_file,  // the entry is no regular file (mode tells what it is)
        read_only,   // writing was asked of a read-only file
        host_error,  // the host refused the open with error
    };
    Kind kind;
    uint16_t dos_error;
    mode_t mode;
    int error;
};

OpenCause cause_of_lookup(uint16_t dos_error) {
    return OpenCause{OpenCause::Kind::none, dos_error, 0, 0};
}

OpenCause cause_of_host(int error, int flags) {
    if (error != 0) {
        return OpenCause{OpenCause::Kind::host_error, posix::dos_error_from_errno(error), 0, error};
    }
    bool writing = (flags & O_ACCMODE) != O_RDONLY;
    return OpenCause{writing ? OpenCause::Kind::written : OpenCause::Kind::none, 0, 0, 0};
}

// Refusals that a status tells: a directory (access denied, as DOS refuses one), any
// other entry that is no regular file (a FIFO or device: never waited on), or writing a
// read-only file. dos_error 0 when none.
OpenCause refusal_of(const struct stat& status, int flags) {
    if (S_ISDIR(status.st_mode))
        return OpenCause{OpenCause::Kind::not_a_file, pc::dos_access_denied, status.st_mode, 0};
    if (!S_ISREG(status.st_mode))
        return OpenCause{OpenCause::Kind::not_a_file, not_a_disk_file, status.st_mode, 0};
    if (flags == O_RDONLY || !posix::is_read_only(status)) return cause_of_lookup(0);
    return OpenCause{OpenCause::Kind::read_only, pc::dos_access_denied, 0, 0};
}

// The one hint of an open or create after its lookup's: from the cause, how it ended.
void note_cause(const char* path, const posix::HostPath& entry, posix::Opening opening,
                const OpenCause& cause) {
    switch (cause.kind) {
    case OpenCause::Kind::none: return;
    case OpenCause::Kind::written: posix::note_written(entry); return;
    case OpenCause::Kind::not_a_file: posix::note_not_a_file(path, entry, cause.mode); return;
    case OpenCause::Kind::read_only: posix::note_read_only(path, entry); return;
    case OpenCause::Kind::host_error:
        // A writing open refused for a link names it.
        if (cause.error == EXDEV || cause.error == EEXIST)
            posix::note_refused_link(path, entry, cause.error == EEXIST);
        else
            posix::note_open_failure(path, entry, opening, cause.error);
        return;
    }
}

// An open of the looked-up entry: the descriptor (-1 when none) and how it ended.
struct Opened {
    int fd;
    OpenCause cause;
};

Opened not_opened(const OpenCause& cause) { return Opened{-1, cause}; }

// A link's target that appeared since the lookup is looked at once it is open.
Opened looked_at(int fd, int flags) {
    struct stat status;
    OpenCause refused = cause_of_lookup(pc::dos_access_denied);
    if (posix::status_of_descriptor(fd, &status) == 0) refused = refusal_of(status, flags);
    if (refused.dos_error == 0) return Opened{fd, cause_of_host(0, flags)};
    close(fd);
    return not_opened(refused);
}

Opened open_looked_up(const posix::HostPath& entry, int flags) {
    if (entry.error != 0)
        return not_opened(cause_of_lookup(posix::dos_error_on_the_way(entry.error)));
    if (!entry.exists) return not_opened(cause_of_lookup(pc::dos_file_not_found));
    if (entry.is_root) return not_opened(cause_of_lookup(pc::dos_access_denied));
    if (entry.has_status) {
        OpenCause refused = refusal_of(entry.status, flags);
        if (refused.dos_error != 0) return not_opened(refused);
    }
    // Never waits for a FIFO's other end; a regular file ignores O_NONBLOCK.
    int fd;
    int error = open_entry(entry, flags | O_NONBLOCK, &fd);
    if (error != 0) return not_opened(cause_of_host(error, flags));
    if (!entry.has_status) return looked_at(fd, flags);
    return Opened{fd, cause_of_host(0, flags)};
}

// One lookup and open: its result, and whether it found no file where the lookup had
// just seen one.
struct OpenAttempt {
    pc::DosResult result;
    bool seen_missing;
};

OpenAttempt open_once(const char* path, int flags) {
    posix::HostPath entry = posix::resolve_dos_path(path);
    Opened opened = open_looked_up(entry, flags);
    posix::note_lookup(path, entry, posix::Lookup::must_exist);
    note_cause(path, entry, posix::Opening::open, opened.cause);
    bool seen_missing = opened.cause.error == ENOENT && entry.has_status;
    if (opened.fd < 0) return OpenAttempt{posix::failure(opened.cause.dos_error), seen_missing};
    return OpenAttempt{handle_of(opened.fd), false};
}

}  // namespace

pc::DosResult pc::open_file(const char* path, Access access) {
    // A file that the lookup saw but the open did not find is looked up once more: its
    // "file not found" would make a caller create it anew over the file that is there.
    if (access != Access::read) posix::confirm_run_lock();
    OpenAttempt attempt = open_once(path, flags_of(access));
    if (attempt.seen_missing) attempt = open_once(path, flags_of(access));
    if (attempt.seen_missing) return posix::failure(dos_access_denied);
    return attempt.result;
}

namespace {

// One lookup and create: 0 with *fd, or the DOS error in *dos_error and the errno.
int create_once(const char* path, int* fd, uint16_t* dos_error) {
    posix::HostPath entry = posix::resolve_dos_path(path, true);
    posix::note_lookup(path, entry, posix::Lookup::may_be_missing);
    *dos_error = pc::dos_access_denied;
    if (entry.error != 0) {
        *dos_error = posix::dos_error_on_the_way(entry.error);
        return entry.error;
    }
    if (entry.is_root) return EISDIR;
    posix::WriteTarget target = posix::WriteTarget::new_file;
    if (entry.exists) {
        if (entry.has_status) {
            OpenCause refused = refusal_of(entry.status, O_RDWR);
            note_cause(path, entry, posix::Opening::create, refused);
            if (refused.dos_error != 0) {
                *dos_error = refused.dos_error;
                return EACCES;
            }
        }
        target = posix::WriteTarget::existing_or_new;
    }
    int error = open_entry(entry, O_RDWR, fd, target);
    if (error == 0 && target != posix::WriteTarget::new_file && ftruncate(*fd, 0) != 0) {
        error = errno;
        close(*fd);
    }
    if (error == 0) posix::listing_gains(entry.parent, entry.name);
    note_cause(path, entry, posix::Opening::create, cause_of_host(error, O_RDWR));
    *dos_error = posix::dos_error_from_errno(error);
    return error;
}

}  // namespace

// A name known to be absent is created as a new file (never over one that appeared
// since: the exclusive create that finds one there looks the name up again, without
// what a listing told before); an existing file is emptied through its descriptor as
// DOS does; a link whose target is missing creates the target, inside the drives.
pc::DosResult pc::create_file(const char* path) {
    posix::confirm_run_lock();
    int fd;
    uint16_t dos_error;
    int error = create_once(path, &fd, &dos_error);
    if (error == EEXIST) {
        posix::forget_listings();
        error = create_once(path, &fd, &dos_error);
    }
    if (error == ENOSPC || error == EDQUOT) return posix::failure(dos_access_denied, cannot_make);
    if (error != 0) return posix::failure(dos_error);
    return handle_of(fd);
}

// The exclusive create never follows a link at the name and never empties a file: any
// name there, a link or a file that appeared since the lookup included, is refused.
pc::DosResult pc::create_new_file(const char* path) {
    posix::confirm_run_lock();
    posix::HostPath entry = posix::resolve_dos_path(path, true);
    posix::note_lookup(path, entry, posix::Lookup::may_be_missing);
    if (entry.error != 0) return posix::failure(posix::dos_error_on_the_way(entry.error));
    if (entry.is_root) return posix::failure(dos_access_denied);
    int fd;
    int error =
        entry.exists ? EEXIST : open_entry(entry, O_RDWR, &fd, posix::WriteTarget::new_file);
    if (error == EEXIST) {
        posix::note_name_appeared(path, entry);
        return posix::failure(dos_file_exists);
    }
    note_cause(path, entry, posix::Opening::create, cause_of_host(error, O_RDWR));
    if (error == ENOSPC || error == EDQUOT) return posix::failure(dos_access_denied, cannot_make);
    if (error != 0) return posix::failure_from_errno(error);
    posix::listing_gains(entry.parent, entry.name);
    return handle_of(fd);
}

// A link whose target is missing names no file. A file found gets a hint that says why the
// interpreter left it, should the run end for it.
pc::DosResult pc::file_attributes(const char* path) {
    posix::HostPath entry = posix::resolve_dos_path(path);
    if (entry.error != 0) return posix::failure(posix::dos_error_on_the_way(entry.error));
    if (!entry.exists || !entry.has_status) return posix::failure(dos_file_not_found);
    uint16_t attributes = S_ISDIR(entry.status.st_mode) ? attribute_directory : 0;
    if (posix::is_read_only(entry.status)) attributes |= attribute_read_only;
    posix::note_left_file(path, entry);
    return posix::success(attributes);
}

pc::DosResult pc::read_file(uint16_t handle, void* buffer, uint16_t count) {
    posix::flush_standard_output();
    if (handle == 0) posix::wait_for_standard_input();
    posix::position_unknown(handle);
    ssize_t got;
    do got = read(handle, buffer, count);
    while (got < 0 && errno == EINTR);
    if (got < 0) return posix::failure_from_errno(errno);
    return posix::success(static_cast<uint16_t>(got));
}

pc::DosResult pc::write_file(uint16_t handle, const void* buffer, uint16_t count) {
    if (handle == 1 && count > 0 && posix::standard_output_gathered()) {
        size_t gathered;
        int error = posix::gather_standard_output(buffer, count, &gathered);
        if (error != 0 && error != ENOSPC && error != EDQUOT)
            return posix::failure_from_errno(error);
        return posix::success(static_cast<uint16_t>(gathered));
    }
    posix::flush_standard_output();  // what waits for standard output comes first
    before_standard_write(handle);
    posix::position_unknown(handle);
    if (count == 0) {
        // As DOS does: a write of no bytes sets a disk file's size to the file pointer.
        struct stat info;
        if (int error = posix::status_of_descriptor(handle, &info))
            return posix::failure_from_errno(error);
        off_t position = lseek(handle, 0, SEEK_CUR);
        if (S_ISREG(info.st_mode) && position >= 0 && ftruncate(handle, position) != 0)
            return posix::failure_from_errno(errno);
        return posix::success(0);
    }
    size_t written;
    int error = posix::write_all(handle, buffer, count, &written);
    // A full disk is a short write; any other failure is that failure, also after part
    // of the bytes went out: a short count would read as a full disk.
    if (error != 0 && error != ENOSPC && error != EDQUOT) return posix::failure_from_errno(error);
    return posix::success(static_cast<uint16_t>(written));
}

pc::Result<uint32_t> pc::seek_file(uint16_t handle, int32_t offset, SeekFrom from) {
    if (handle == 1) posix::flush_standard_output();
    int whence = SEEK_SET;
    if (from == SeekFrom::current) whence = SEEK_CUR;
    if (from == SeekFrom::end) whence = SEEK_END;
    off_t before = posix::is_at_start(handle) ? 0 : lseek(handle, 0, SEEK_CUR);
    posix::position_unknown(handle);
    off_t at = lseek(handle, offset, whence);
    if (at < 0 && errno == ESPIPE) at = 0;  // a device: DOS answers with position 0
    if (at < 0 && errno == EINVAL) return posix::position_failure(dos_invalid_function);
    if (at < 0) return posix::position_failure(posix::dos_error_from_errno(errno));
    if (static_cast<uint64_t>(at) > 0xFFFFFFFFu) {
        // Beyond what a DOS file pointer holds: refused, the pointer left where it was.
        lseek(handle, before, SEEK_SET);
        return posix::position_failure(dos_invalid_function);
    }
    return Result<uint32_t>{0, static_cast<uint32_t>(at)};
}

pc::DosResult pc::close_file(uint16_t handle) {
    if (handle == 1) posix::flush_standard_output();
    posix::position_unknown(handle);
    // Linux frees the descriptor even when close reports EINTR, so it is not retried.
    if (close(handle) != 0 && errno != EINTR) return posix::failure_from_errno(errno);
    return posix::success(0);
}

uint8_t pc::current_drive() { return posix::current_drive_index(); }

pc::DosResult pc::current_directory(uint8_t drive, char* buffer) {
    // 0 stands for the current drive, as for DOS.
    uint8_t index = drive == 0 ? posix::current_drive_index() : static_cast<uint8_t>(drive - 1);
    if (posix::drive_root(index) == nullptr) {
        posix::note_unmapped_drive(index);
        return posix::failure(dos_invalid_drive);
    }
    // With the working directory gone no drive's current directory can be told.
    if (!posix::working_directory_known()) return posix::failure(dos_invalid_drive);
    const posix::HostNames& components = posix::current_components(index);
    size_t length = 0;
    for (size_t i = 0; i < components.count(); ++i) {
        size_t name_length = components.length(i);
        // Cutting it short would put relative names in another directory.
        if (length + (i > 0 ? 1 : 0) + name_length >= current_directory_size) {
            posix::note_unspellable_directory(index, true);
            return posix::failure(dos_invalid_drive);
        }
        if (i > 0) buffer[length++] = '\\';
        for (size_t at = 0; at < name_length; ++at) {
            // A name with a backslash would read as two: no DOS path names this directory.
            if (components[i][at] == '\\') {
                posix::note_unspellable_directory(index, false);
                return posix::failure(dos_invalid_drive);
            }
            buffer[length++] = posix::upper_ascii(components[i][at]);
        }
    }
    buffer[length] = '\0';
    // "C:\", the directory, "\" and an 8.3 name no longer fit a DOS path: the hint stands
    // ready should the path of a file here be refused.
    if (length + 3 + 1 + 12 > 127) posix::note_unspellable_directory(index, true);
    return posix::success(0);
}
