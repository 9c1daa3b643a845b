// Between the display and its terminal's output buffer (platform/posix only).
#pragma once
#include <stdint.h>

namespace posix {

// Just before queued bytes go to the terminal: the cursor to its place, shown when it
// should be, the terminal's own colours back.
void finish_display_frame();
// Bytes reached the terminal past the display: its cursor is no longer where the
// display put it, so the next cursor move is sent even to the same cell, and where the
// cursor stands is asked of the terminal before the program leaves it.
void display_cursor_moved();
// One byte of DOS output (direct console output) written to standard output. When that
// is the display's terminal, the screen and its cursor follow the byte as the BIOS
// teletype does: the glyph in the cell, CR, LF (scrolling the whole screen on its bottom
// row), backspace and tab; other controls show nothing.
void display_direct_output(uint8_t byte);
// At the program's exit: the terminal's cursor to column 1 of the row below the last row
// that shows something the program wrote, or below the cursor when that is lower; on
// the bottom row the terminal scrolls one row. Nothing when the program showed nothing.
void leave_cursor_below_output();
// Line input begins or ends: only meanwhile does the terminal's cursor take the program's
// shape (and hide when that shape hides it); its end gives the terminal's own shape back
// at once.
enum class LineInput { active, ended };
void display_line_input(LineInput state);
// The display starts afresh at its next use: geometry and cursor are measured again.
void reset_display();

}  // namespace posix
