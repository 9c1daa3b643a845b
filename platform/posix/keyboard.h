// The keyboard on Linux beside pc.h: the display's terminal in raw mode while a line is
// read, its bytes decoded into PC key words (key_decoder.h).
#pragma once

namespace posix {

// Keys already read from the terminal but not yet handed out are forgotten, as when
// DOS empties the type-ahead buffer.
void discard_key_buffer();

// The descriptor keys come from for tests (-1: the display's terminal, else standard
// input when it is a terminal).
void use_key_input(int fd);

}  // namespace posix
