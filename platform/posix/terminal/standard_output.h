// Standard output that is no terminal (a file or a pipe), gathered on Linux so that a
// line reaches it in one write: its bytes wait until a line ends (LF), until more than
// fit would come, or until the program reads, starts a child, changes the handle or
// ends (flush_terminal writes them out too).
#pragma once
#include <stddef.h>

namespace posix {

// Standard output is gathered (it is no terminal).
bool standard_output_gathered();
// Adds bytes; when they end a line they are written out with what waits. Returns 0 or
// the errno of that write; *written tells how many of these bytes went out (all, when
// they wait).
int gather_standard_output(const void* bytes, size_t count, size_t* written);
// Writes out what waits: 0 or the errno.
int flush_standard_output();

}  // namespace posix
