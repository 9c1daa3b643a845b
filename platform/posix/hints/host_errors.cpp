// Host errors as DOS answers them.
#include "platform/posix/hints/host_errors.h"

#include <errno.h>

namespace posix {
namespace {

// Critical-error codes: 01h unknown unit, 0Ch general failure.
constexpr uint16_t unknown_unit = 0x01;
constexpr uint16_t general_failure = 0x0C;
// DOS's extended error for a device error is 19 plus the critical-error code.
constexpr uint16_t first_device_extended_error = 19;

uint16_t last_error = 0;

}  // namespace

uint16_t dos_error_from_errno(int error) {
    switch (error) {
    case ENOENT: return pc::dos_file_not_found;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return pc::dos_path_not_found;
    case EMFILE:
    case ENFILE: return pc::dos_too_many_open_files;
    case EBADF: return pc::dos_invalid_handle;
    case ENOMEM: return pc::dos_not_enough_memory;
    case EIO: return pc::device_error_flag | pc::device_error_disk_io | general_failure;
    case ESTALE: return pc::device_error_flag | unknown_unit;
    default: return pc::dos_access_denied;  // EACCES, EPERM, EROFS, EISDIR, ETXTBSY ...
    }
}

uint16_t dos_error_on_the_way(int error) {
    if (error == ENOENT) return pc::dos_path_not_found;
    return dos_error_from_errno(error);
}

uint16_t dos_error_of_start(int error) {
    if (error == ENOMEM || error == EAGAIN) return pc::dos_not_enough_memory;
    return pc::dos_access_denied;
}

pc::DosResult failure(uint16_t dos_error, uint16_t extended) {
    last_error = extended;
    return pc::DosResult{dos_error, 0};
}

pc::DosResult failure(uint16_t dos_error) {
    uint16_t extended = dos_error;
    if (dos_error & pc::device_error_flag)
        extended = static_cast<uint16_t>(first_device_extended_error + (dos_error & 0xFF));
    return failure(dos_error, extended);
}

pc::DosResult failure_from_errno(int error) { return failure(dos_error_from_errno(error)); }

}  // namespace posix

uint16_t pc::extended_error() { return posix::last_error; }
