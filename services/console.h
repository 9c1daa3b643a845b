// The console: the PC text screen with colours, the cursor and redirected output.
#pragma once
#include <stdint.h>

#include "services/byte_string.h"

struct ConsoleState {
    uint8_t columns = 80;  // 40 or 80
    uint8_t rows = 25;     // 25, 43 or 50
    uint8_t text_top = 1;  // the text area that output fills and scrolls
    uint8_t text_bottom = 24;
    uint8_t cursor_row = 1;  // from 1; column columns + 1 is the pending-wrap position
    uint8_t cursor_column = 1;
    uint8_t foreground = 7;  // 0 to 31; 16 to 31 blink
    uint8_t background = 0;  // 0 to 15
    uint8_t border = 0;
    uint8_t attribute = 0x07;     // blink, background, foreground
    uint8_t start_shape_top = 6;  // cursor shape given back at the end
    uint8_t start_shape_bottom = 7;
    uint8_t page = 0;  // display page active at start
    uint8_t video_mode = 3;
    bool monochrome = false;
    bool in_use = false;  // the first screen use has been taken
    bool scroll_pending = false;
    bool mode_to_set = false;
    bool output_redirected = false;
    bool input_redirected = false;
    bool key_line_shown = false;
    bool enhanced_keys = false;   // keyboard BIOS enhanced functions chosen
    bool palette_reset = false;   // EGA or VGA: palette loaded at first use and at the end
    bool border_settable = true;  // not on EGA with enhanced monitor, VGA, MCGA, terminal
    uint8_t output_column = 1;    // column of text sent to a redirected standard output
};

// Read by the other services; only the operations below change it.
const ConsoleState& console_state();

constexpr int32_t color_omitted = -0x10000;
void set_color(int32_t foreground, int32_t background = color_omitted,
               int32_t border = color_omitted);
void clear_screen();
void screen_write(const ByteString& item);
// The bytes at the cursor as screen_write writes them, without its fit rule first.
void screen_write_without_fit(const ByteString& item);
void screen_line_end();

// For the line being typed (keyboard): cells drawn in place, the cursor moved over them.
// count bytes in the current attribute from row, column (from 1), blanks when bytes is
// null; the cursor stays.
void write_text_cells(uint8_t row, uint8_t column, const uint8_t* bytes, uint16_t count);
// The cursor on row, column; the BIOS cursor follows at the next output or show_cursor.
void move_cursor(uint8_t row, uint8_t column);
void place_bios_cursor();  // the BIOS cursor on the cursor now
// The text area up one row, as a line end on its bottom row does: the cursor ends on
// column 1 of that row.
void scroll_text_area_up();

enum class CursorShape : uint8_t { overwrite, insert };
void show_cursor(CursorShape shape);
void hide_cursor();
void toggle_key_line();

// Takes the first screen use when it is still due.
void take_first_screen_use();

void init_console();         // by start_program
void restore_console();      // by the end sequence
void follow_dos_line_end();  // after each CR LF written through DOS
void hand_screen_to_command();
void take_screen_from_command();
