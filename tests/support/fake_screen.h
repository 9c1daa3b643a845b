// The scripted test platform, screen side: an in-memory text screen behind every video
// BIOS call of pc.h, with the start state scripted and every cell, the cursor and the
// shape open to the tests. Positions in this interface count from 1, like the console's.
#pragma once
#include <cstdint>
#include <string>

#include "platform/pc.h"

namespace fake {

// What the display shows when the program starts.
struct ScreenStart {
    uint8_t mode = 3;  // video mode; 7 is monochrome
    uint8_t columns = 80;
    uint8_t rows = 25;           // the rows the display has
    uint8_t rows_reported = 25;  // what 11h/30h answers; 0 = no answer
    pc::DisplayClass display = pc::DisplayClass::cga;
    uint8_t page = 0;
    uint8_t cursor_row = 1;  // the BIOS cursor
    uint8_t cursor_column = 1;
    uint8_t shape_start = 6;
    uint8_t shape_end = 7;
    uint16_t fill = 0x0720;  // every cell at start: character | attribute << 8
};

// A fresh 80x25 colour screen of grey blanks, cursor at 1,1 (fake::reset_machine calls it).
void reset_screen();
void set_screen_start(const ScreenStart& start);

uint8_t screen_char(int row, int column);
uint8_t screen_attr(int row, int column);
uint16_t screen_cell(int row, int column);
void put_screen_cell(int row, int column, uint16_t cell);  // as another program would
// The characters of a row, columns 1 to the width.
std::string screen_row_text(int row);
// The characters of a row from column on, count bytes.
std::string screen_text(int row, int column, int count);

struct ScreenCursor {
    int row, column;  // from 1
};
ScreenCursor bios_cursor();
void set_bios_cursor(int row, int column);  // as the command interpreter would
bool cursor_hidden();                       // start line bit 5 set
uint8_t cursor_start_line();
uint8_t cursor_end_line();

// Calls seen since the reset.
struct ScreenCalls {
    int mode_sets = 0;
    uint8_t last_mode = 0;
    int page_selects = 0;
    int palette_resets = 0;
    int border_sets = 0;
    uint8_t border = 0;
    int cell_writes = 0;   // calls of write_cells
    int cursor_moves = 0;  // calls of set_cursor_position
    int shape_sets = 0;
    int scrolls = 0;  // calls of scroll_up
};
const ScreenCalls& screen_calls();

}  // namespace fake
