// The program's arguments on Linux, caught before main, for command_request and for the
// program's name in messages to standard error.
#pragma once

namespace posix {

// The last component of argv[0] ("tolva"), or "" when there is none.
const char* program_name();

}  // namespace posix
