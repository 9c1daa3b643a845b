// Host hints: when a run fails because of the host's set-up (a drive without a mapping,
// a working directory outside the drives, a missing interpreter or file), one line on
// standard error says what the DOS path stood for on the host and what to fix. The calls
// that look up DOS paths note a hint or clear it; only a run that ends with a nonzero
// exit code writes the one still pending, so a failure the program recovers from (an
// Append open that creates the missing file) says nothing.
#pragma once
#include <stdint.h>

#include "platform/posix/dos_paths.h"

namespace posix {

// What an open or create asks of the file it looks up.
enum class Lookup : uint8_t { must_exist, may_be_missing };

// After resolving dos_path for open or create: a hint for a drive without a mapping, a
// missing directory, or (must_exist) a missing file; any other outcome clears it.
void note_lookup(const char* dos_path, const HostPath& entry, Lookup lookup);
// A drive asked for (its current directory) that has no mapping (0 = A).
void note_unmapped_drive(uint8_t drive);
// After checking the interpreter file for execute: error (an errno) 0 clears the hint.
void note_interpreter(const char* dos_path, const HostPath& entry, int error);

// The pending hint as one line to standard error, then none is pending.
void write_host_hint();

}  // namespace posix
