// Forming the full path of a channel's file: drive, directory and name in upper case,
// as DOS is handed it and as a second Append of the same file is recognised by.
#pragma once
#include <stdint.h>

#include "services/byte_string.h"

// DOS takes paths of at most 128 bytes with the closing NUL; a longer one is refused
// as 64 "Bad file name", the error a user gets for any name DOS cannot take.
constexpr int16_t max_full_path = 127;

struct FullPath {
    char bytes[max_full_path + 1];  // NUL-terminated for the platform
    int16_t length;
};

bool operator==(const FullPath& a, const FullPath& b);

enum class PathForm : uint8_t { file, device };

struct FormedPath {
    PathForm form;
    FullPath full;  // a file's full path; empty for a device
};

// Forms the full path of path. An empty path raises 52, a forbidden byte or a wildcard 64,
// a drive whose current directory DOS cannot report 68. A device form ("COM1:" ...) is
// only recognised: opening it fails later, after the channel checks.
FormedPath form_full_path(const ByteString& path);
