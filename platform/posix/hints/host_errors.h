// Host errors as DOS answers them, and the last DOS error for the extended error call.
//
// The rule below pc::: a host call that can fail returns the errno (0 for success), or a
// value that carries it (HostPath::error); the pc:: function makes the DOS error once,
// here, and returns a pc::Result as platform/pc.h says. Its exceptions:
// - filling a fixed buffer with a name or path (HostNames::push, join_host_path,
//   copy_text, FixedText) answers only whether it fits, a bool; the caller that needs an
//   errno makes ENAMETOOLONG of a false;
// - a question (is_terminal, listing_tells_absent, user_name, change_modes) answers yes
//   or no, and its no is no failure of the run;
// - an open or create in files.cpp hands back how it ended with the DOS error beside the
//   errno, as a refusal that a file's status tells (a directory, a read-only file) has no
//   errno of its own; the hint of an open is made from that cause in one place.
#pragma once
#include <stdint.h>

#include "platform/pc.h"

namespace posix {

// The DOS error that a failing host call's errno stands for:
// ENOENT 2 file not found, ENOTDIR/ENAMETOOLONG/ELOOP 3 path not found,
// EACCES/EPERM/EROFS/EISDIR/ETXTBSY 5 access denied, EMFILE/ENFILE 4 too many open files,
// EBADF 6 invalid handle, ENOMEM 8, EIO a device error (general failure during a disk
// read or write), ESTALE the critical error "unknown unit" (a current directory that is
// gone); others 5.
uint16_t dos_error_from_errno(int error);
// The same for the walk to a file's directory: a missing directory (ENOENT) is a path
// not found.
uint16_t dos_error_on_the_way(int error);
// The same for a program that cannot be started: only a lack of memory or processes
// (ENOMEM, EAGAIN) says more than access denied.
uint16_t dos_error_of_start(int error);

// Records a failure for extended_error and returns it as a DosResult.
pc::DosResult failure(uint16_t dos_error);
// The same with an extended error that differs from the one returned.
pc::DosResult failure(uint16_t dos_error, uint16_t extended);
pc::DosResult failure_from_errno(int error);

inline pc::DosResult success(uint16_t value) { return pc::DosResult{0, value}; }
// A failure of a call whose value is a file position.
inline pc::Result<uint32_t> position_failure(uint16_t dos_error) {
    return pc::Result<uint32_t>{failure(dos_error).error, 0};
}

}  // namespace posix
