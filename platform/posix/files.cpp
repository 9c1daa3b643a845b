// DOS file handles on host descriptors: open, create, read, write, seek, close, and the
// current drive and directory.
//
// Handles are the host descriptors (0, 1 and 2 the standard handles). They are opened
// without close-on-exec, so a child started by execute inherits them as DOS children do.
// A file whose owner write bit is clear is read-only: a writing open or a create over it
// is refused with access denied, also for root.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/pc.h"
#include "platform/posix/dos_paths.h"
#include "platform/posix/host_errors.h"
#include "platform/posix/host_hints.h"
#include "platform/posix/display.h"
#include "platform/posix/run_lock.h"
#include "platform/posix/terminal.h"

namespace {

// Extended error "cannot make directory entry", as DOS reports a full directory.
constexpr uint16_t cannot_make = pc::dos_cannot_make;

bool read_only(const struct stat& info) { return (info.st_mode & S_IWUSR) == 0; }

// Output to the standard handles follows what the display has queued.
// Bytes written to a standard handle that is the terminal move its cursor behind the
// display's back.
void before_standard_write(uint16_t handle) {
    if (handle != 1 && handle != 2) return;
    posix::flush_terminal();
    posix::display_cursor_moved();
}

pc::DosResult open_host(const std::string& host, int flags) {
    int fd;
    do fd = open(host.c_str(), flags, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return posix::failure_from_errno(errno);
    if (fd > 0xFFFF) {
        close(fd);
        return posix::failure(pc::dos_too_many_open_files);
    }
    return posix::success(static_cast<uint16_t>(fd));
}

}  // namespace

pc::DosResult pc::open_file(const char* path, Access access) {
    posix::HostPath entry = posix::resolve_dos_path(path);
    posix::note_lookup(path, entry, posix::Lookup::must_exist);
    if (entry.error != 0) return posix::failure(entry.error);
    if (!entry.exists) return posix::failure(dos_file_not_found);
    struct stat info;
    if (stat(entry.host.c_str(), &info) != 0) return posix::failure_from_errno(errno);
    if (S_ISDIR(info.st_mode)) return posix::failure(dos_access_denied);
    int flags = O_RDONLY;
    if (access == Access::write) flags = O_WRONLY;
    if (access == Access::read_write) flags = O_RDWR;
    if (flags != O_RDONLY && read_only(info)) return posix::failure(dos_access_denied);
    return open_host(entry.host, flags);
}

pc::DosResult pc::create_file(const char* path) {
    posix::HostPath entry = posix::resolve_dos_path(path);
    posix::note_lookup(path, entry, posix::Lookup::may_be_missing);
    if (entry.error != 0) return posix::failure(entry.error);
    if (entry.is_root) return posix::failure(dos_access_denied);
    struct stat info;
    if (entry.exists && stat(entry.host.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode) || read_only(info)) return posix::failure(dos_access_denied);
    }
    int fd;
    do fd = open(entry.host.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0 && (errno == ENOSPC || errno == EDQUOT))
        return posix::failure(dos_access_denied, cannot_make);
    if (fd < 0) return posix::failure_from_errno(errno);
    if (fd > 0xFFFF) {
        close(fd);
        return posix::failure(dos_too_many_open_files);
    }
    return posix::success(static_cast<uint16_t>(fd));
}

pc::DosResult pc::read_file(uint16_t handle, void* buffer, uint16_t count) {
    if (handle == 0) posix::wait_for_standard_input();
    ssize_t got;
    do got = read(handle, buffer, count);
    while (got < 0 && errno == EINTR);
    if (got < 0) return posix::failure_from_errno(errno);
    return posix::success(static_cast<uint16_t>(got));
}

pc::DosResult pc::write_file(uint16_t handle, const void* buffer, uint16_t count) {
    before_standard_write(handle);
    if (count == 0) {
        // As DOS does: a write of no bytes sets a disk file's size to the file pointer.
        struct stat info;
        if (fstat(handle, &info) != 0) return posix::failure_from_errno(errno);
        off_t position = lseek(handle, 0, SEEK_CUR);
        if (S_ISREG(info.st_mode) && position >= 0 && ftruncate(handle, position) != 0)
            return posix::failure_from_errno(errno);
        return posix::success(0);
    }
    const char* bytes = static_cast<const char*>(buffer);
    uint16_t written = 0;
    while (written < count) {
        ssize_t done = write(handle, bytes + written, count - written);
        if (done < 0 && errno == EINTR) continue;
        if (done < 0 && (errno == ENOSPC || errno == EDQUOT)) break;  // a short write
        // Any other failure is that failure, also after part of the bytes went out: a
        // short count would read as a full disk.
        if (done < 0) return posix::failure_from_errno(errno);
        if (done == 0) break;
        written = static_cast<uint16_t>(written + done);
    }
    return posix::success(written);
}

pc::DosResult pc::seek_file(uint16_t handle, int32_t offset, SeekFrom from,
                            uint32_t* position) {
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
    std::string directory;
    for (const std::string& component : posix::current_components(index)) {
        if (!directory.empty()) directory += '\\';
        for (char c : component) directory += posix::upper_ascii(c);
    }
    // Cutting it short would put relative names in another directory.
    if (directory.size() >= current_directory_size) return posix::failure(dos_invalid_drive);
    directory.copy(buffer, directory.size());
    buffer[directory.size()] = '\0';
    return posix::success(0);
}
