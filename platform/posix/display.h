// Between the display and its terminal's output buffer (platform/posix only).
#pragma once

namespace posix {

// Just before queued bytes go to the terminal: the cursor to its place, shown when it
// should be, the terminal's own colours back.
void finish_display_frame();
// Bytes reached the terminal past the display (DOS output): its cursor is no longer
// where the display put it, so the next cursor move is sent even to the same cell.
void display_cursor_moved();
// The display starts afresh at its next use: geometry and cursor are measured again.
void reset_display();

}  // namespace posix
