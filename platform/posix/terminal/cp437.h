// Code page 437: the glyph of every byte, as Unicode and as UTF-8, and back.
#pragma once
#include <stdint.h>

#include "platform/posix/terminal/terminal_kind.h"

namespace posix {

// The Unicode code point of the glyph that a PC shows for the byte (0x00 shows as a
// blank; 0x01-0x1F and 0x7F are the PC's picture glyphs).
uint32_t cp437_codepoint(uint8_t byte);
// The glyph of the byte as UTF-8 in out (1 to 3 bytes); returns the count.
int cp437_to_utf8(uint8_t byte, char out[4]);
// The byte whose glyph is the code point: code points below 0x80 are their own byte
// (controls included), others the byte whose glyph they are. False when no byte has it.
bool utf8_to_cp437(uint32_t codepoint, uint8_t* byte);
// The bytes that show the byte's glyph on a terminal of the character set (1 to 3):
// UTF-8, or the byte itself. A code page 437 terminal would act on a control byte, so
// 0x00 goes as a blank and the other controls (0x01-0x1F, 0x7F) as '?'.
int cp437_glyph(uint8_t byte, Charset charset, char out[4]);

}  // namespace posix
