// What host hints say of a cause: an errno by its name, with a text that is the same
// with every C library and the fix where one can be told; and a user's name by uid.
#pragma once
#include <stddef.h>
#include <sys/types.h>

namespace posix {

struct HostCause {
    int error;
    const char* name;  // "EMFILE"
    const char* text;  // "too many open files"
    const char* fix;   // nullptr: none that a hint could tell
};

// The cause of an errno, nullptr for one the table lacks.
const HostCause* host_cause(int error);

// The name of uid in the password file into name (size bytes); false when not found.
bool user_name(uid_t uid, char* name, size_t size);

}  // namespace posix
