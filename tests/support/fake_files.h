// The scripted test platform, file side: an in-memory DOS file system behind the file
// calls of platform/pc.h (open, create, read, write, seek, close, extended error,
// current drive and directory). Handles 0 to 2 go to fake::standard_read/standard_write.
//
// Paths are DOS paths ("C:\QD\DISPLAY\QDNOD1.CLR"); names are matched without regard to
// case, and '/' separates like '\'. A fresh machine has drive C with its root directory
// only, current drive C at its root, unlimited free space on every drive and up to 15 file handles.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc.h"

namespace fake {

// Back to the fresh file system; called by reset_machine().
void reset_files();

// ---- the file system --------------------------------------------------------------

void add_drive(char letter);  // an empty drive with its root
// A directory, with every directory on the way and its drive.
void add_directory(const std::string& path);
// A file with its bytes, with every directory on the way and its drive.
void add_file(const std::string& path, const std::string& bytes, bool read_only = false);
bool file_exists(const std::string& path);
std::string file_bytes(const std::string& path);  // "" for a missing file
bool is_read_only(const std::string& path);

void set_current_drive(char letter);
// The drive's current directory without drive and leading backslash ("" = the root).
void set_current_directory(char letter, const std::string& directory);

// Bytes that writes may still add to the files of a drive; a write stores what fits
// and reports that short count. Negative: unlimited (the start).
void set_free_space(char drive, long bytes);
void set_handle_limit(int handles);  // file handles beyond 0 to 4
int open_handles();                  // file handles now open

// ---- scripted failures ----------------------------------------------------------------

enum class Call : uint8_t {
    open,
    create,
    create_new,
    read,
    write,
    seek,
    close,
    extended_error,
    current_drive,
    current_directory,
    rename,
    remove,
    attributes
};

// The (skip + 1)-th call of kind (open, create, read, write, seek, close, rename,
// remove, attributes or current_directory) from now on fails with error (a DosError, or
// pc::device_error_flag | code ...), doing nothing; extended_error() reports extended
// afterwards (0: the error itself). A read, write or seek of handles 0 to 2 never
// matches. Several failures may wait at once.
void fail_call(Call kind, uint16_t error, uint16_t extended = 0, int skip = 0);
// What extended_error() reports until the next failing call.
void set_extended_error(uint16_t extended);

// ---- the log of DOS calls -------------------------------------------------------------

struct DosCall {
    Call kind;
    std::string path;  // open, create, create_new, rename, remove: the path as given (rename: from)
    pc::Access access;   // open
    uint16_t handle;     // read, write, seek, close: the handle; open, create: result
    uint16_t requested;  // read, write: bytes asked for
    uint16_t done;       // read, write: bytes read or stored
    int32_t offset;      // seek
    pc::SeekFrom from;   // seek
    uint32_t position;   // seek: the new position
    uint16_t error;      // 0 on success
    std::string bytes;   // write: the bytes stored
};
std::vector<DosCall>& calls();
// The calls of one kind, in order.
std::vector<DosCall> calls_of(Call kind);

}  // namespace fake
