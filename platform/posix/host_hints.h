// Host hints: when a run fails because of the host's set-up (a drive without a mapping or
// whose root is missing, a working directory outside the drives, a missing interpreter or
// file, a file that is no regular file, a permission, a limit of open files), one line on
// standard error (or in the hints file the program was told) says what the DOS path stood
// for on the host, the cause (the errno by name) and what to fix. The calls that look up and open
// DOS paths note a hint or clear it; only a run that ends with a nonzero exit code writes the one
// still pending, so a failure the program recovers from (an Append open that creates the missing
// file) says nothing. A run that ends well but wrote files in the root of the current drive because
// its working directory lies outside every drive says where they went instead.
// Never more than one line per run; host names are written with control bytes as '?'.
#pragma once
#include <stdint.h>
#include <sys/types.h>

#include "platform/posix/dos_paths.h"

namespace posix {

// What an open or create asks of the file it looks up.
// What an open or create asks of the file it looks up.
enum class Lookup : uint8_t { must_exist, may_be_missing };

// After resolving dos_path for open or create: a hint for a drive without a mapping or
// without its root, a missing directory, a walk that failed (its cause), or (must_exist)
// a missing file; any other outcome clears it.
void note_lookup(const char* dos_path, const HostPath& entry, Lookup lookup);
// A drive asked for (its current directory) that has no mapping (0 = A).
void note_unmapped_drive(uint8_t drive);
// After checking the interpreter file for execute: error (an errno) 0 clears the hint.
void note_interpreter(const char* dos_path, const HostPath& entry, int error);

// An existing entry that an open refused: no regular file (its st_mode tells the kind),
// or read-only by its owner write bit while writing was asked for.
void note_not_a_file(const char* dos_path, const HostPath& entry, mode_t mode);
void note_read_only(const char* dos_path, const HostPath& entry);
// An open (creating: a create) of a looked-up entry that the host refused with errno.
enum class Opening : uint8_t { open, create };
void note_open_failure(const char* dos_path, const HostPath& entry, Opening opening, int error);
// A file opened for writing or created: remembered for the notice when it lies in the
// root of the current drive while the working directory is outside every drive.
void note_written(const HostPath& entry);

// A writing open of dos_path refused for a symbolic link: one that leads outside the
// mapped drives, or (appeared) one found where a new file was to be made.
void note_refused_link(const char* dos_path, const HostPath& entry, bool appeared);

// The interpreter ended by a signal (signal_number) or with a nonzero exit code.
void note_interpreter_end(int signal_number, int exit_code);
// A file found after the interpreter ran: why it was not erased, as far as it can be told.
void note_left_file(const char* dos_path, const HostPath& entry);

// At the end of a run: after a failure the pending hint, else the notice of files written
// in a drive's root, as one line to standard error; then nothing is pending. At most once.
void write_host_hint(bool failed);

}  // namespace posix
