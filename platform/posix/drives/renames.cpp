// Renaming a file in its directory (int 21h 56h), never over a name that is taken, and
// removing a file (41h): only in a directory inside the mapped drives, as the writes are
// kept.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/pc.h"
#include "platform/posix/drives/dos_paths.h"
#include "platform/posix/drives/drive_writes.h"
#include "platform/posix/drives/name_listing.h"
#include "platform/posix/drives/run_lock.h"
#include "platform/posix/hints/host_errors.h"

namespace {

constexpr unsigned rename_noreplace = 1;  // renameat2's RENAME_NOREPLACE

// from becomes to in the open directory, never replacing a file there: renameat2 where
// the file system has it, else a new link and the old name's removal. 0 or the errno.
int rename_without_replacing(int directory, const char* from, const char* to) {
    for (;;) {
        long done = syscall(SYS_renameat2, directory, from, directory, to, rename_noreplace);
        if (done == 0) return 0;
        if (errno == EINTR) continue;
        if (errno != EINVAL && errno != ENOSYS) return errno;
        break;
    }
    if (linkat(directory, from, directory, to, 0) != 0) return errno;
    return unlinkat(directory, from, 0) == 0 ? 0 : errno;
}

// The DOS error of a lookup that did not find an existing file.
uint16_t missing_source(const posix::HostPath& entry) {
    if (entry.error != 0) return posix::dos_error_on_the_way(entry.error);
    return pc::dos_file_not_found;
}

}  // namespace

pc::DosResult pc::rename_file(const char* from, const char* to) {
    posix::confirm_run_lock();
    posix::HostPath source = posix::resolve_dos_path(from);
    if (source.error != 0 || !source.exists) return posix::failure(missing_source(source));
    if (source.is_root) return posix::failure(dos_access_denied);
    posix::HostPath target = posix::resolve_dos_path(to);
    if (target.error != 0) return posix::failure(posix::dos_error_on_the_way(target.error));
    if (target.exists || target.is_root || strcmp(source.parent, target.parent) != 0)
        return posix::failure(dos_access_denied);
    int error = posix::directory_inside_drives(source.directory.fd());
    if (error == 0)
        error = rename_without_replacing(source.directory.fd(), source.name, target.name);
    posix::forget_listings();
    if (error == EEXIST || error == EXDEV) return posix::failure(dos_access_denied);
    if (error != 0) return posix::failure_from_errno(error);
    return posix::success(0);
}

// The name is taken away in the directory its lookup walked to: a link goes, never what
// it leads to; a directory never.
pc::DosResult pc::delete_file(const char* path) {
    posix::confirm_run_lock();
    posix::HostPath entry = posix::resolve_dos_path(path);
    if (entry.error != 0 || !entry.exists) return posix::failure(missing_source(entry));
    if (entry.is_root || (entry.has_status && S_ISDIR(entry.status.st_mode)))
        return posix::failure(dos_access_denied);
    int error = posix::directory_inside_drives(entry.directory.fd());
    if (error == 0) {
        do error = unlinkat(entry.directory.fd(), entry.name, 0) == 0 ? 0 : errno;
        while (error == EINTR);
    }
    posix::forget_listings();
    if (error == EXDEV || error == EISDIR) return posix::failure(dos_access_denied);
    if (error != 0) return posix::failure_from_errno(error);
    return posix::success(0);
}
