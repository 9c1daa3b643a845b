// The keyboard BIOS of the scripted platform fed from a fuzz input: a queue of key words,
// each marked as waiting in the buffer already or pressed after the program looked.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace fuzz {

struct Key {
    uint16_t word;  // scan code << 8 | character
    bool waiting;   // already in the buffer when the key before it is read
};

// The keys of the next run; once they are used up, Enter is pressed.
void set_keys(const Key* keys, size_t count);

}  // namespace fuzz
