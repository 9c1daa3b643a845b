// What a terminal sends for a key, turned into the PC keyboard BIOS key word that the
// same key gives on a PC with the enhanced functions (scan code << 8 | character).
//
// Decoded: single bytes (letters, digits, punctuation, Enter CR, Tab, Esc, Ctrl with a
// letter, 0x7F and 0x08 as Backspace); ESC + a letter, digit or punctuation as Alt with
// that key; CSI and SS3 sequences of xterm and its kin for the arrows, Home, End, Ins,
// Del, PgUp, PgDn, F1-F12 and Shift-Tab, with xterm's modifier parameter
// (ESC[1;5D is Ctrl-Left); the Linux console's ESC[[A to ESC[[E for F1-F5; characters
// in the terminal's character set: on a UTF-8 terminal, those whose glyph is in code page
// 437 (byte 128 to 255), others as untypable_key; on a code page 437 terminal the bytes
// 128 to 255 themselves. Anything else is dropped.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "platform/posix/terminal/terminal_kind.h"

namespace posix {

// A typed character that no code page 437 byte shows: Ctrl-2, a key that gives no
// character, which line input refuses with the bell.
constexpr uint16_t untypable_key = 0x0300;

struct DecodedKey {
    size_t used;   // bytes taken from the front; 0: the sequence there is not complete
    bool has_key;  // false: the bytes taken stand for no PC key
    uint16_t key;  // the key word when has_key
};

// Decodes the first key of bytes[0..count). With more_may_come an incomplete sequence
// (a lone ESC, half a UTF-8 character) waits for more bytes; without it (no more bytes
// came within a short pause) what is there is decoded: a lone ESC is the Esc key.
DecodedKey decode_key(const uint8_t* bytes, size_t count, bool more_may_come, Charset charset);

// The key word that the standard keyboard functions (00h, 01h) give for a key word of
// the enhanced ones: 224 of the grey keys and 240 become 0, and keys that only the
// enhanced keyboard has are dropped (false).
bool standard_key(uint16_t enhanced_key, uint16_t* key);

}  // namespace posix
