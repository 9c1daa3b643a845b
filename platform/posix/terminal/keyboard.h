// The keyboard on Linux beside pc.h: the display's terminal in raw mode while a line is
// read, its bytes decoded into PC key words (key_decoder.h).
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace posix {

// Keys already read from the terminal but not yet handed out are forgotten, as when
// DOS empties the type-ahead buffer.
void discard_key_buffer();

// Bytes read from the keyboard's terminal by someone else (the cursor query): they are
// decoded into keys as if the keyboard had read them. What does not fit is lost.
void keep_typed_ahead(const uint8_t* bytes, size_t count);

// The descriptor keys come from for tests (-1: the display's terminal, else standard
// input when it is a terminal).
void use_key_input(int fd);

}  // namespace posix
