// Files named as a program's caller hands them over (a switch's value): the platform's
// own names, read only. What a name stands for, and a name in a named directory.
#pragma once
#include <stdint.h>

#include "services/byte_string.h"

// The longest name taken; a longer one is refused as 64 "Bad file name".
constexpr int16_t max_named_file = 255;

struct NamedFile {
    char bytes[max_named_file + 1];  // NUL-terminated for the platform
};

// The name as the platform takes it: an empty name raises 52, a NUL byte or a name
// longer than max_named_file 64.
void form_named_file(const ByteString& name, NamedFile& named);

enum class NameKind : uint8_t { missing, file, directory };
// What the name stands for; missing also where the way to it cannot be walked.
NameKind name_kind(const ByteString& name);

// The name of entry in the directory named directory, joined by the platform's
// separator (none is added after one that ends directory).
ByteString name_in_directory(const ByteString& directory, const ByteString& entry);
