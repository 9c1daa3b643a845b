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
#include "platform/posix/display.h"
#include "platform/posix/dos_paths.h"
#include "platform/posix/drive_writes.h"
#include "platform/posix/host_directory.h"
#include "platform/posix/host_errors.h"
#include "platform/posix/host_hints.h"
#include "platform/posix/name_listing.h"
#include "platform/posix/run_lock.h"
#include "platform/posix/standard_output.h"
#include "platform/posix/terminal.h"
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

// A refused writing open through a link gets a hint naming it.
void note_refusal(const char* path, const posix::HostPath& entry, int error) {
    if (error == EXDEV || error == EEXIST) posix::note_refused_link(path, entry, error == EEXIST);
}

// A descriptor as a DOS handle; one above what a handle holds is refused.
pc::DosResult handle_of(int fd) {
    if (fd > 0xFFFF) {
        close(fd);
        return posix::failure(pc::dos_too_many_open_files);
    }
    return posix::success(static_cast<uint16_t>(fd));
}

int flags_of(pc::Access access) {
    if (access == pc::Access::write) return O_WRONLY;
    if (access == pc::Access::read_write) return O_RDWR;
    return O_RDONLY;
}

// No disk file: DOS's critical error "unknown unit" (a channel is never a device).
constexpr uint16_t not_a_disk_file = pc::device_error_flag | 0x01;

// Refusals that the status of what path names tells, with their hint: a directory (access
// denied, as DOS refuses one), any other entry that is no regular file (a FIFO or device:
// never waited on), or writing a read-only file. 0 when none.
uint16_t refusal(const char* path, const posix::HostPath& entry, const struct stat& status,
                 int flags) {
    if (!S_ISREG(status.st_mode)) posix::note_not_a_file(path, entry, status.st_mode);
    if (S_ISDIR(status.st_mode)) return pc::dos_access_denied;
    if (!S_ISREG(status.st_mode)) return not_a_disk_file;
    if (flags == O_RDONLY || !posix::is_read_only(status)) return 0;
    posix::note_read_only(path, entry);
    return pc::dos_access_denied;
}

// One lookup and open. *seen_missing tells an open that found no file where the lookup
// had just seen one.
pc::DosResult open_once(const char* path, int flags, bool* seen_missing) {
    *seen_missing = false;
    posix::HostPath entry = posix::resolve_dos_path(path);
    posix::note_lookup(path, entry, posix::Lookup::must_exist);
    if (entry.error != 0) return posix::failure(posix::dos_error_on_the_way(entry.error));
    if (!entry.exists) return posix::failure(pc::dos_file_not_found);
    if (entry.is_root) return posix::failure(pc::dos_access_denied);
    if (entry.has_status) {
        if (uint16_t refused = refusal(path, entry, entry.status, flags))
            return posix::failure(refused);
    }
    // Never waits for a FIFO's other end; a regular file ignores O_NONBLOCK.
    int fd;
    int error = open_entry(entry, flags | O_NONBLOCK, &fd);
    if (error == ENOENT) *seen_missing = entry.has_status;
    note_refusal(path, entry, error);
    if (error != 0) {
        if (error != EXDEV && error != EEXIST)
            posix::note_open_failure(path, entry, posix::Opening::open, error);
        return posix::failure_from_errno(error);
    }
    // A link's target that appeared since the lookup is looked at now.
    struct stat status;
    if (!entry.has_status) {
        uint16_t refused = pc::dos_access_denied;
        if (posix::status_of_descriptor(fd, &status) == 0)
            refused = refusal(path, entry, status, flags);
        if (refused != 0) {
            close(fd);
            return posix::failure(refused);
        }
    }
    if (flags != O_RDONLY) posix::note_written(entry);
    return handle_of(fd);
}

}  // namespace

pc::DosResult pc::open_file(const char* path, Access access) {
    // A file that the lookup saw but the open did not find is looked up once more: its
    // "file not found" would make a caller create it anew over the file that is there.
    if (access != Access::read) posix::confirm_run_lock();
    bool seen_missing;
    pc::DosResult opened = open_once(path, flags_of(access), &seen_missing);
    if (seen_missing) opened = open_once(path, flags_of(access), &seen_missing);
    if (seen_missing) return posix::failure(dos_access_denied);
    return opened;
}

namespace {

// One lookup and create: 0 with *fd, or the DOS error in *dos_error and the errno.
int create_once(const char* path, int* fd, uint16_t* dos_error) {
    posix::HostPath entry = posix::resolve_dos_path(path);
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
            if (uint16_t refused = refusal(path, entry, entry.status, O_RDWR)) {
                *dos_error = refused;
                return EACCES;
            }
        }
        target = posix::WriteTarget::existing_or_new;
    }
    int error = open_entry(entry, O_RDWR, fd, target);
    note_refusal(path, entry, error);
    if (error == 0 && target != posix::WriteTarget::new_file && ftruncate(*fd, 0) != 0) {
        error = errno;
        close(*fd);
    }
    if (error == 0) posix::listing_gains(entry.parent, entry.name);
    if (error == 0) posix::note_written(entry);
    if (error != 0 && error != EEXIST && error != EXDEV)
        posix::note_open_failure(path, entry, posix::Opening::create, error);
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
    posix::HostPath entry = posix::resolve_dos_path(path);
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
    note_refusal(path, entry, error);
    if (error != 0 && error != EXDEV)
        posix::note_open_failure(path, entry, posix::Opening::create, error);
    if (error == ENOSPC || error == EDQUOT) return posix::failure(dos_access_denied, cannot_make);
    if (error != 0) return posix::failure_from_errno(error);
    posix::listing_gains(entry.parent, entry.name);
    posix::note_written(entry);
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

// The name is taken away in the directory its lookup walked to: a link goes, never what
// it leads to.
pc::DosResult pc::delete_file(const char* path) {
    posix::confirm_run_lock();
    posix::HostPath entry = posix::resolve_dos_path(path);
    if (entry.error != 0) return posix::failure(posix::dos_error_on_the_way(entry.error));
    if (!entry.exists) return posix::failure(dos_file_not_found);
    if (entry.is_root || (entry.has_status && S_ISDIR(entry.status.st_mode)))
        return posix::failure(dos_access_denied);
    int error;
    do error = unlinkat(entry.directory.fd(), entry.name, 0) == 0 ? 0 : errno;
    while (error == EINTR);
    if (error != 0) return posix::failure_from_errno(error);
    posix::forget_listings();
    return posix::success(0);
}

pc::DosResult pc::read_file(uint16_t handle, void* buffer, uint16_t count) {
    posix::flush_standard_output();
    if (handle == 0) posix::wait_for_standard_input();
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

pc::DosResult pc::seek_file(uint16_t handle, int32_t offset, SeekFrom from, uint32_t* position) {
    if (handle == 1) posix::flush_standard_output();
    int whence = SEEK_SET;
    if (from == SeekFrom::current) whence = SEEK_CUR;
    if (from == SeekFrom::end) whence = SEEK_END;
    off_t before = lseek(handle, 0, SEEK_CUR);
    off_t at = lseek(handle, offset, whence);
    if (at < 0 && errno == ESPIPE) at = 0;  // a device: DOS answers with position 0
    if (at < 0 && errno == EINVAL) return posix::failure(dos_invalid_function);
    if (at < 0) return posix::failure_from_errno(errno);
    if (static_cast<uint64_t>(at) > 0xFFFFFFFFu) {
        // Beyond what a DOS file pointer holds: refused, the pointer left where it was.
        lseek(handle, before, SEEK_SET);
        return posix::failure(dos_invalid_function);
    }
    if (position != nullptr) *position = static_cast<uint32_t>(at);
    return posix::success(static_cast<uint16_t>(at));
}

pc::DosResult pc::close_file(uint16_t handle) {
    if (handle == 1) posix::flush_standard_output();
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
