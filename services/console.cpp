// The console: the PC text screen as both programs see it. Cells go straight into text
// memory in the current attribute; the video BIOS moves the cursor, scrolls and blanks.
// When standard output is redirected, screen text goes through DOS to handle 1 instead.
#include "services/console.h"

#include "platform/pc.h"
#include "services/program_frame.h"
#include "services/statement.h"

namespace {

// Keeps one shared state record that the routines here read and update, with rows and columns
// counted from 1 while the platform calls count from 0. init_console fills it first and merely
// notes a needed mode change or scroll; take_first_screen_use carries these out once, before the
// first output. Text then either goes to standard output or becomes cells at the tracked cursor,
// and the BIOS cursor is moved afterwards to match. Around a child command the screen is handed
// over with a visible cursor, and the position the child left is read back.
constinit ConsoleState console{};

constexpr uint8_t blank = ' ';
constexpr uint8_t hidden_start_line = 0x20;  // bit 5 of the start line hides the cursor
constexpr uint8_t max_columns = 80;

// ---- the display ---------------------------------------------------------------------

uint16_t cell_of(uint8_t byte) { return static_cast<uint16_t>(byte | console.attribute << 8); }

// Both rows are inclusive. A line count of 0 makes the BIOS scroll blank the whole window instead
// of moving it.
void blank_rows(uint8_t first, uint8_t last) {
    pc::scroll_up(first - 1, 0, last - 1, console.columns - 1, 0, console.attribute);
}

// The window ends at text_bottom, one row above the last, so the key line stays in place while
// text scrolls.
void scroll_text_area() {
    pc::scroll_up(console.text_top - 1, 0, console.text_bottom - 1, console.columns - 1, 1,
                  console.attribute);
}

void draw_key_line() {
    uint16_t cells[max_columns];
    for (uint8_t i = 0; i < console.columns; ++i) cells[i] = cell_of(blank);
    // Each slot takes 8 columns: 80 columns give slots 1 to 10, 40 columns give 1 to 5. Slot 10
    // starts at index 72, with its '1' there and its '0' at 73.
    for (uint8_t slot = 1; slot <= console.columns / 8; ++slot) {
        uint8_t at = (slot - 1) * 8;
        if (slot >= 10) cells[at++] = cell_of('0' + slot / 10);
        cells[at] = cell_of('0' + slot % 10);
    }
    pc::write_cells(console.page, console.rows - 1, 0, cells, console.columns);
}

void hide_key_line() {
    blank_rows(console.rows, console.rows);
    console.key_line_shown = false;
}

// Column 1 of the next row; at the bottom of the text area the text area scrolls.
void move_to_next_line() {
    if (console.cursor_row == console.text_bottom) {
        scroll_text_area();
    } else if (console.cursor_row > console.text_bottom) {
        // From the key line's row the cursor first returns to the text area, so the new line opens
        // above the key line and not on it.
        console.cursor_row = console.text_bottom;
        scroll_text_area();
    } else {
        ++console.cursor_row;
    }
    console.cursor_column = 1;
}

uint8_t shape_bottom_line() { return console.monochrome ? 12 : 7; }

// The console cursor where the BIOS cursor stands, kept on the screen.
void follow_bios_cursor(const pc::CursorState& cursor) {
    // Adds 1 to the BIOS position and caps it at the screen edge. With 25 rows, BIOS row 24 gives
    // 25 and BIOS row 30 also gives 25. The column never comes out as the pending-wrap position.
    console.cursor_row = cursor.row < console.rows ? cursor.row + 1 : console.rows;
    console.cursor_column = cursor.column < console.columns ? cursor.column + 1 : console.columns;
}

// ---- redirected standard output --------------------------------------------------------

void write_standard_output(const uint8_t* bytes, uint16_t count) {
    pc::write_file(1, bytes, count);  // a failing standard output is ignored
}

void redirected_line_end() {
    static const uint8_t cr_lf[2] = {13, 10};
    write_standard_output(cr_lf, 2);
    console.output_column = 1;
}

void redirected_write(const ByteString& item) {
    int length = item.length();
    if (length == 0) return;
    write_standard_output(item.bytes(), static_cast<uint16_t>(length));
    // The column is capped because it is stored in one byte; wrapping round would make a long line
    // look short. From column 200, 100 more bytes give 300, stored as 255, which screen_write
    // still sees as past the end of the line.
    int column = console.output_column + length;
    console.output_column = static_cast<uint8_t>(column > 255 ? 255 : column);
}

// A handle counts as redirected when it is a file, or a device other than the console.
bool handle_redirected(uint16_t handle, uint16_t console_bit) {
    uint16_t info = pc::device_info(handle);
    return (info & pc::device_is_device) == 0 || (info & console_bit) == 0;
}

bool is_ega_or_vga(pc::DisplayClass display) {
    return display == pc::DisplayClass::ega || display == pc::DisplayClass::ega_enhanced ||
           display == pc::DisplayClass::vga;
}

// The mode stays when it is a text mode of 40 or 80 columns with a row count that the
// display can show.
bool keeps_mode(uint8_t mode, uint8_t columns, uint8_t rows, pc::DisplayClass display) {
    bool text_mode = mode <= 3 || mode == 7;
    if (!text_mode || (columns != 40 && columns != 80)) return false;
    // Two rows are the least that work, since the last row is kept out of the text area.
    if (display == pc::DisplayClass::terminal) return rows >= 2;
    return rows == 25 || (rows == 43 && is_ega_or_vga(display)) ||
           (rows == 50 && display == pc::DisplayClass::vga);
}

bool valid_color(int32_t value, int32_t highest) {
    return value == color_omitted || (value >= 0 && value <= highest);
}

}  // namespace

const ConsoleState& console_state() { return console; }

// The BIOS cursor points at the cell after the last one written: from the pending-wrap
// position that is column 1 of the next row.
void place_bios_cursor() {
    uint8_t row = console.cursor_row - 1;
    uint8_t column = console.cursor_column - 1;
    if (console.cursor_column > console.columns) {
        // The row counted from 1 is used unchanged as a row counted from 0, which makes it the
        // next row. On the last row of the screen it stays there.
        row = console.cursor_row < console.rows ? console.cursor_row : console.rows - 1;
        column = 0;
    }
    pc::set_cursor_position(console.page, row, column);
}

// Runs once, also when output is redirected, because the output routines call it before they look
// at that. A mode change and a pending scroll never occur together: init_console asks for the
// scroll only when the mode is kept.
void take_first_screen_use() {
    if (console.in_use) return;
    console.in_use = true;
    if (console.mode_to_set) {
        pc::set_video_mode(console.video_mode);
        pc::select_page(console.page);
    }
    if (console.scroll_pending) {
        scroll_text_area();
        console.scroll_pending = false;
    }
    if (console.palette_reset) pc::reset_palette();
    hide_cursor();
    place_bios_cursor();
}

void set_color(int32_t foreground, int32_t background, int32_t border) {
    SERVICE_STATEMENT();
    take_first_screen_use();
    bool none_given =
        foreground == color_omitted && background == color_omitted && border == color_omitted;
    // All three values are checked before the first is stored. A call that gives no colour at all
    // is an error too.
    if (none_given || !valid_color(foreground, 31) || !valid_color(background, 15) ||
        !valid_color(border, 15)) {
        raise_error(RunTimeError::illegal_function_call);
    }
    if (foreground != color_omitted) console.foreground = static_cast<uint8_t>(foreground);
    if (background != color_omitted) console.background = static_cast<uint8_t>(background);
    if (border != color_omitted) console.border = static_cast<uint8_t>(border);
    // Foreground 30 on background 9 gives 0x80 for blink, 0x10 for 9 & 7 and 0x0E for 30 & 15,
    // together 0x9E. The background's bit 3 has no place in the attribute.
    console.attribute =
        static_cast<uint8_t>((console.foreground >= 16 ? 0x80 : 0) | (console.background & 7) << 4 |
                             (console.foreground & 15));
    if (console.border_settable) {
        // The background bit left out of the attribute goes out with the border: border 2 with
        // background 9 sends 18.
        pc::set_border(static_cast<uint8_t>(console.border + (console.background >= 8 ? 16 : 0)));
    }
}

void clear_screen() {
    SERVICE_STATEMENT();
    take_first_screen_use();
    blank_rows(console.text_top, console.text_bottom);
    if (console.key_line_shown) {
        // The key line is redrawn so that it takes on the current attribute.
        draw_key_line();
    } else {
        blank_rows(console.rows, console.rows);
    }
    console.cursor_row = console.text_top;
    console.cursor_column = 1;
    place_bios_cursor();
}

void screen_write(const ByteString& item) {
    take_first_screen_use();
    int length = item.length();
    uint8_t column = console.output_redirected ? console.output_column : console.cursor_column;
    int free_cells = console.columns - (column - 1);
    // An item that does not fit in the rest of the line starts on a new one, unless it is already
    // at column 1, where a new line would gain nothing. At column 75 of 80, 6 cells are free, so 6
    // bytes stay and 7 move down.
    if (column != 1 && length > free_cells) {
        if (console.output_redirected) {
            redirected_line_end();
        } else {
            move_to_next_line();
        }
    }
    screen_write_without_fit(item);
}

void screen_write_without_fit(const ByteString& item) {
    take_first_screen_use();
    if (console.output_redirected) {
        redirected_write(item);
        return;
    }
    int length = item.length();
    if (length == 0) return;
    uint16_t cells[max_columns];
    int done = 0;
    while (done < length) {
        // The wrap waits until another byte needs a cell. A line filled exactly to column 80 stays
        // at column 81, and a line end after it moves down one row, not two.
        if (console.cursor_column > console.columns) move_to_next_line();
        // After the wrap check at least one cell is free, so each pass makes progress, and a run
        // never exceeds the cells buffer. 100 bytes from column 71 of 80 go out as runs of 10, 80
        // and 10.
        int run = console.columns - console.cursor_column + 1;
        if (run > length - done) run = length - done;
        for (int i = 0; i < run; ++i) cells[i] = cell_of(item[static_cast<int16_t>(done + i)]);
        pc::write_cells(console.page, console.cursor_row - 1, console.cursor_column - 1, cells,
                        static_cast<uint16_t>(run));
        console.cursor_column = static_cast<uint8_t>(console.cursor_column + run);
        done += run;
    }
    place_bios_cursor();
}

void screen_line_end() {
    take_first_screen_use();
    if (console.output_redirected) {
        redirected_line_end();
        return;
    }
    move_to_next_line();
    place_bios_cursor();
}

void write_text_cells(uint8_t row, uint8_t column, const uint8_t* bytes, uint16_t count) {
    uint16_t cells[max_columns];
    // The cap protects the buffer only; keeping the cells within the row is up to the caller.
    if (count > max_columns) count = max_columns;
    for (uint16_t i = 0; i < count; ++i) cells[i] = cell_of(bytes ? bytes[i] : blank);
    pc::write_cells(console.page, row - 1, column - 1, cells, count);
}

void move_cursor(uint8_t row, uint8_t column) {
    console.cursor_row = row;
    console.cursor_column = column;
}

void scroll_text_area_up() {
    move_cursor(console.text_bottom, 1);
    screen_line_end();
}

void show_cursor(CursorShape shape) {
    place_bios_cursor();
    uint8_t bottom = shape_bottom_line();
    pc::set_cursor_shape(shape == CursorShape::insert ? 4 : bottom, bottom);
}

void hide_cursor() { pc::set_cursor_shape(hidden_start_line, 0); }

void toggle_key_line() {
    take_first_screen_use();
    if (console.key_line_shown) {
        hide_key_line();
    } else {
        draw_key_line();
        console.key_line_shown = true;
    }
}

void init_console() {
    console = ConsoleState{};
    pc::VideoState video = pc::video_state();
    uint8_t reported_rows = pc::video_rows();
    pc::DisplayClass display = pc::display_class();

    console.monochrome = display == pc::DisplayClass::monochrome || video.mode == 7;
    console.columns = console.monochrome || video.columns >= 80 ? 80 : 40;
    console.rows = reported_rows != 0 ? reported_rows : 25;
    console.page = video.page;
    console.video_mode = video.mode;
    if (!keeps_mode(video.mode, video.columns, console.rows, display)) {
        console.mode_to_set = true;
        console.rows = 25;
        console.video_mode = console.monochrome ? 7 : console.columns == 80 ? 3 : 1;
    }
    console.text_top = 1;
    console.text_bottom = console.rows - 1;
    console.palette_reset = is_ega_or_vga(display);
    console.border_settable =
        display != pc::DisplayClass::ega_enhanced && display != pc::DisplayClass::vga &&
        display != pc::DisplayClass::mcga && display != pc::DisplayClass::terminal;

    pc::CursorState cursor = pc::read_cursor(console.page);
    bool hidden =
        (cursor.start_line & hidden_start_line) != 0 || cursor.start_line > cursor.end_line;
    if (hidden) {
        console.start_shape_top = shape_bottom_line();
        console.start_shape_bottom = shape_bottom_line();
    } else {
        console.start_shape_top = cursor.start_line;
        console.start_shape_bottom = cursor.end_line;
    }
    if (!console.mode_to_set) {
        follow_bios_cursor(cursor);
        if (console.cursor_row == console.rows) {
            console.cursor_row = console.rows - 1;
            console.scroll_pending = true;
        }
    }

    console.input_redirected = handle_redirected(0, pc::device_console_in);
    console.output_redirected = handle_redirected(1, pc::device_console_out);

    console.enhanced_keys = pc::enhanced_keyboard();
}

void restore_console() {
    pc::select_page(console.page);
    if (console.palette_reset) pc::reset_palette();
    if (console.key_line_shown) hide_key_line();
    place_bios_cursor();
    pc::set_cursor_shape(console.start_shape_top, console.start_shape_bottom);
}

// Only the tracked position changes, since DOS has already moved the screen itself. On the bottom
// row of the text area the row stays as it is.
void follow_dos_line_end() {
    if (console.cursor_row > console.text_bottom) {
        console.cursor_row = console.text_bottom;
    } else if (console.cursor_row < console.text_bottom) {
        ++console.cursor_row;
    }
    console.cursor_column = 1;
}

void hand_screen_to_command() {
    take_first_screen_use();
    show_cursor(CursorShape::overwrite);
}

// With 25 rows, a child that leaves the BIOS cursor on row 24 gives row 25 here; the text area
// then scrolls and the cursor ends at row 24, column 1.
void take_screen_from_command() {
    follow_bios_cursor(pc::read_cursor(console.page));
    hide_cursor();
    // Below the text area: back into it as a line end moves on the screen, also when
    // standard output is redirected (nothing goes to it).
    if (console.cursor_row > console.text_bottom) {
        move_to_next_line();
        place_bios_cursor();
    }
}
