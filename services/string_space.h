// The string space: where ByteString values live. Values are blocks with a pointer back
// to their owner, so the space can be compacted when it runs out.
#pragma once
#include <stdint.h>

#include "services/byte_string.h"

class StringSpace {
public:
    // Takes the platform's memory for values; 7 "Out of memory" when there is none.
    static void set_up();
    // A block of length bytes owned by owner (whose bytes_ it sets); raises 14
    // "Out of string space" when it does not fit even after compacting.
    static uint8_t* allocate(ByteString& owner, int16_t length);
    // Makes owner's block (a value in the string space) extra bytes longer, keeping its
    // bytes: in place when it is the topmost block, else as a copy in a new block. Sets
    // owner's bytes_ and returns them; raises 14 when the longer block does not fit.
    static uint8_t* extend(ByteString& owner, int16_t extra);
    static void release(ByteString& owner);
    static void hand_over(ByteString& from, ByteString& to);  // a value changes owner
    static void compact();
    // Before memory is lent to a child: compacts, and from then on keeps to the values'
    // bytes (a new value compacts, then fails with 14); returns the end of those bytes.
    static const uint8_t* keep_only_values();
    // After the child: the platform's memory again, the values kept where they are.
    static void take_memory_again();
};
