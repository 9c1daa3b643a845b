// Opens that may write, kept inside the mapped drives: whatever symbolic links appear on
// the way or as the last component, no descriptor that can write reaches a file outside
// every drive. A link that leads to a place inside a drive is followed.
#pragma once
#include <stdint.h>

namespace posix {

enum class WriteTarget : uint8_t {
    existing,         // an existing file; links at the name are followed inside the drives
    new_file,         // a new file at the name itself (exclusive: never over one there)
    existing_or_new,  // an existing file, or a new one where the name or its link points
};

// Opens name in directory with access (O_WRONLY or O_RDWR) into *fd. The file is opened
// without following a link at its name; such a link is read and followed step by step,
// and every directory the file is opened in must lie inside a drive's root, which its
// parents tell. Returns 0 or the errno: EXDEV when the file lies outside the drives,
// ELOOP for too many links in a row.
int open_inside_drives(int directory, const char* name, int access, WriteTarget target, int* fd);

// 0 when the open directory lies inside a drive's root, EXDEV when outside, else the
// errno of a look on the way up.
int directory_inside_drives(int directory);

}  // namespace posix
