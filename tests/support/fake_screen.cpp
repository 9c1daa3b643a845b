// The scripted test platform, screen side: video BIOS calls on an in-memory cell screen.
#include "support/fake_screen.h"

#include <cstdlib>
#include <vector>

#include "services/console.h"

namespace {

// Holds a text screen in memory that the program draws on through the pc functions and the tests
// set up and inspect through the fake ones. Both work on the one screen object: the fake side
// takes positions from 1 and subtracts one, the pc side takes them from 0. Every access to a
// single cell goes through at(), which ends the process when the position is off the screen. The
// pc calls that draw or set something also count themselves, while changes made by the tests leave
// those counts alone.
struct Screen {
    fake::ScreenStart start;
    uint8_t mode = 3;
    uint8_t columns = 80;
    uint8_t rows = 25;
    std::vector<uint16_t> cells = std::vector<uint16_t>(80 * 25, 0x0720);
    uint8_t cursor_row = 0;  // 0-based, as the BIOS keeps it
    uint8_t cursor_column = 0;
    uint8_t shape_start = 6;
    uint8_t shape_end = 7;
    fake::ScreenCalls calls;
};

Screen screen;

// Returns a reference, so reads are checked as strictly as writes. The column needs its own test:
// on 80 columns, row 0 column 80 would otherwise quietly reach the first cell of row 1.
uint16_t& at(int row, int column) {  // 0-based
    if (row < 0 || row >= screen.rows || column < 0 || column >= screen.columns) {
        std::abort();  // a write outside the screen is a fault under test
    }
    return screen.cells[row * screen.columns + column];
}

}  // namespace

namespace fake {

void set_screen_start(const ScreenStart& start) {
    // Starting from a new Screen also clears the call counts, so set the start before the calls to
    // be counted.
    screen = Screen{};
    // Kept whole because video_state, video_rows and display_class later answer from it.
    screen.start = start;
    screen.mode = start.mode;
    screen.columns = start.columns;
    screen.rows = start.rows;
    // The cell count must equal columns * rows, as at() checks positions against those two and not
    // against the vector.
    screen.cells.assign(start.columns * start.rows, start.fill);
    // Start positions count from 1; a 0 would wrap to 255 here.
    screen.cursor_row = static_cast<uint8_t>(start.cursor_row - 1);
    screen.cursor_column = static_cast<uint8_t>(start.cursor_column - 1);
    screen.shape_start = start.shape_start;
    screen.shape_end = start.shape_end;
}

// The console's state goes back to its start values with the screen.
void reset_screen() {
    set_screen_start(ScreenStart{});
    // The console's own state, as before any init_console (only the console changes it).
    const_cast<ConsoleState&>(console_state()) = ConsoleState{};
}

uint16_t screen_cell(int row, int column) { return at(row - 1, column - 1); }
// The character is the low byte and the attribute the high one: 0x0720 is a blank (0x20) with
// attribute 0x07.
uint8_t screen_char(int row, int column) { return screen_cell(row, column) & 0xFF; }
uint8_t screen_attr(int row, int column) { return screen_cell(row, column) >> 8; }
void put_screen_cell(int row, int column, uint16_t cell) { at(row - 1, column - 1) = cell; }

std::string screen_text(int row, int column, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += static_cast<char>(screen_char(row, column + i));
    return text;
}

std::string screen_row_text(int row) { return screen_text(row, 1, screen.columns); }

ScreenCursor bios_cursor() { return {screen.cursor_row + 1, screen.cursor_column + 1}; }
void set_bios_cursor(int row, int column) {
    screen.cursor_row = static_cast<uint8_t>(row - 1);
    screen.cursor_column = static_cast<uint8_t>(column - 1);
}
bool cursor_hidden() { return (screen.shape_start & 0x20) != 0; }
// Gives the raw value, so for a hidden cursor bit 5 is still in it.
uint8_t cursor_start_line() { return screen.shape_start; }
uint8_t cursor_end_line() { return screen.shape_end; }

const ScreenCalls& screen_calls() { return screen.calls; }

}  // namespace fake

namespace pc {

VideoState video_state() { return {screen.mode, screen.columns, screen.start.page}; }
// Answers the scripted value, which may differ from the rows the screen really has.
uint8_t video_rows() { return screen.start.rows_reported; }
DisplayClass display_class() { return screen.start.display; }

void set_video_mode(uint8_t mode) {
    ++screen.calls.mode_sets;
    screen.calls.last_mode = mode;
    screen.mode = mode;
    // Modes 0 and 1 are the 40-column text modes. The size has to be set before the cells are
    // reassigned from it.
    screen.columns = mode <= 1 ? 40 : 80;
    screen.rows = 25;
    screen.cells.assign(screen.columns * screen.rows, 0x0720);
    screen.cursor_row = 0;
    screen.cursor_column = 0;
}

void select_page(uint8_t) { ++screen.calls.page_selects; }

CursorState read_cursor(uint8_t) {
    return {screen.cursor_row, screen.cursor_column, screen.shape_start, screen.shape_end};
}

void set_cursor_position(uint8_t, uint8_t row, uint8_t column) {
    ++screen.calls.cursor_moves;
    if (row >= screen.rows || column >= screen.columns) std::abort();
    screen.cursor_row = row;
    screen.cursor_column = column;
}

void set_cursor_shape(uint8_t start_line, uint8_t end_line) {
    ++screen.calls.shape_sets;
    screen.shape_start = start_line;
    screen.shape_end = end_line;
}

void scroll_up(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t lines,
               uint8_t attribute) {
    ++screen.calls.scrolls;
    int height = bottom - top + 1;
    uint16_t blank = static_cast<uint16_t>(' ' | attribute << 8);
    // Goes from the top down so that each source row is read before it is overwritten.
    for (int row = top; row <= bottom; ++row) {
        int from = row + lines;
        for (int column = left; column <= right; ++column) {
            at(row, column) =
                lines != 0 && lines < height && from <= bottom ? at(from, column) : blank;
        }
    }
}

void write_cells(uint8_t, uint8_t row, uint8_t column, const uint16_t* cells, uint16_t count) {
    ++screen.calls.cell_writes;
    // Treats the screen as one run of cells, so text goes on in the next row: on 80 columns, 4
    // cells from row 2, column 78 start at offset 238 and end at row 3, column 1. Running past the
    // last row aborts in at(). The cursor stays where it was.
    int offset = row * screen.columns + column;
    for (uint16_t i = 0; i < count; ++i) {
        at((offset + i) / screen.columns, (offset + i) % screen.columns) = cells[i];
    }
}

void set_border(uint8_t colour) {
    ++screen.calls.border_sets;
    screen.calls.border = colour;
}

void reset_palette() { ++screen.calls.palette_resets; }

}  // namespace pc
