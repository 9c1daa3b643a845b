// The video BIOS on Linux: a PC text screen drawn on the display's terminal.
//
// The screen is kept in memory (cells, cursor, shape) and every change is sent to the
// terminal as ECMA-48/xterm sequences, queued and written once per flush. The screen is
// 80 columns when the terminal is at least 80 wide, else 40, and as many rows as the
// terminal has; what does not fit on a smaller terminal is kept but not drawn. Without a
// terminal the screen is only in memory.
//
// Sequences sent:
//   ESC [ row ; col H      CUP: cursor to a cell (1-based)
//   ESC [ 0 ; 5 ; fg ; bg m  SGR: reset, blink (attribute bit 7), foreground 30-37 or
//                          bright 90-97, background 40-47; the PC colour number picks
//                          the ANSI colour through one table (PC 1 blue = ANSI 4)
//   ESC [ 0 m              SGR: the terminal's own colours, at the end of every flush
//   ESC [ K                EL: the rest of a blanked row beyond the PC screen
//   ESC [ n M              DL: deletes n rows at the text area's top row, so the rows
//                          below move up (text already on the terminal too) ...
//   ESC [ n L              IL: ... and inserts n rows below the area, so the rows under
//                          it move back down; no scroll region is ever set
//   ESC D                  IND: at the exit on the bottom row, scrolls the terminal
//   ESC [ ? 25 l           DECTCEM: cursor hidden while cells away from it are drawn,
//                          and during line input when its shape hides it
//   ESC [ ? 25 h           DECTCEM: cursor shown
//   ESC [ 3 SP q           DECSCUSR: blinking underline, the overwrite shape ...
//   ESC [ 1 SP q           DECSCUSR: blinking block, the insert shape, both only during
//                          line input
//   ESC [ 0 SP q           DECSCUSR: the terminal's default, as soon as line input ends
//   ESC [ 6 n              DSR: where is the cursor? answered ESC [ row ; col R; the
//                          terminal is in raw mode (no echo) for at most 200 ms meanwhile,
//                          and keys typed around the answer go to the keyboard
// So every mode is the terminal's own again as soon as the output that needed it is
// written: output cut short anywhere leaves at most colours changed.
// Bytes are shown as their code page 437 glyphs in the terminal's character set
// (terminal_kind.h). Under NO_COLOR no SGR is sent; under TERM=dumb no escape sequence at
// all: the terminal is a teletype that gets glyphs, CR and LF, the cursor moving only
// forward along a row (over the cells shown there) or to a new line.
// DOS output written to standard output on the same terminal is followed into the cells
// and the cursor, so that the program's exit can leave the terminal's cursor below
// everything the program showed.
#include <poll.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "platform/pc.h"
#include "platform/posix/terminal/cp437.h"
#include "platform/posix/terminal/display.h"
#include "platform/posix/terminal/keyboard.h"
#include "platform/posix/terminal/terminal.h"
#include "platform/posix/terminal/terminal_kind.h"

namespace posix {
namespace {

constexpr int query_timeout_ms = 200;
constexpr uint16_t grey_blank = 0x0720;
constexpr uint8_t start_shape_start = 6;  // the shape reported at start: the terminal's own
constexpr uint8_t start_shape_end = 7;

// PC colour 0-7 (black, blue, green, cyan, red, magenta, brown, grey) to ANSI colour.
constexpr int ansi_of_pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

enum class CursorStyle { terminal_default = 0, block = 1, underline = 3 };

struct Display {
    bool ready = false;
    int fd = -1;                              // the terminal; -1 when nobody sees the screen
    int columns = 80, rows = 25;              // the PC screen
    int shown_columns = 80, shown_rows = 25;  // the part of it the terminal has
    int terminal_columns = 80;                // the terminal's own width
    int terminal_rows = 25;                   // and height
    TerminalKind kind{Charset::utf8, true, true};
    bool direct_output_shown = false;       // standard output is this terminal
    int cursor_row = 0, cursor_column = 0;  // 0-based
    uint8_t shape_start = start_shape_start, shape_end = start_shape_end;
    bool queries_answered = true;  // false after a cursor query went unanswered
    // What the terminal was last told.
    bool cursor_in_place = true;  // its cursor is at cursor_row, cursor_column
    bool cursor_known = true;     // false: output past the display moved its cursor
    bool cursor_lost = false;     // true: moved by bytes the display did not see
    bool cursor_shown = true;
    CursorStyle style = CursorStyle::terminal_default;
    int colours = -1;  // attribute of the last SGR, -1 = its own colours
    // Where the terminal's cursor is after the bytes queued (0-based).
    bool at_known = false;
    int at_row = 0, at_column = 0;
    bool line_input = false;  // the cursor takes the program's shape only meanwhile
};

Display display;
// The PC screen's cells, character | attribute << 8, row after row (columns * rows).
constexpr int most_cells = 80 * 255;
uint16_t cells[most_cells];

int at_most(int value, int most) { return value < most ? value : most; }
int at_least(int value, int least) { return value > least ? value : least; }
int clamped(int value, int least, int most) { return at_most(at_least(value, least), most); }

void fill_cells(int first, int end, uint16_t cell) {
    for (int i = first; i < end; ++i) cells[i] = cell;
}

void send(const char* text) {
    size_t length = 0;
    while (text[length] != 0) ++length;
    terminal_write(text, length);
}

void send_number(int value) {
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    char text[12];
    for (int i = 0; i < count; ++i) text[i] = digits[count - 1 - i];
    terminal_write(text, static_cast<size_t>(count));
}

void teletype_move(int row, int column);

void send_cup(int row, int column) {  // 0-based
    if (!display.kind.escapes) {
        teletype_move(row, column);
        return;
    }
    send("\x1b[");
    send_number(row + 1);
    send(";");
    send_number(column + 1);
    send("H");
    display.at_known = true;
    display.at_row = row;
    display.at_column = column;
}

// The terminal's cursor to a cell, unless it is there.
void move_terminal_cursor(int row, int column) {
    if (display.at_known && display.at_row == row && display.at_column == column) return;
    send_cup(row, column);
}

void send_colours(uint8_t attribute) {
    if (!display.kind.colours || display.colours == attribute) return;
    int foreground = attribute & 15;
    int background = (attribute >> 4) & 7;
    send((attribute & 0x80) != 0 ? "\x1b[0;5;" : "\x1b[0;");
    send_number((foreground >= 8 ? 90 : 30) + ansi_of_pc[foreground & 7]);
    send(";");
    send_number(40 + ansi_of_pc[background]);
    send("m");
    display.colours = attribute;
}

void send_own_colours() {
    if (display.colours < 0) return;
    send("\x1b[0m");
    display.colours = -1;
}

uint16_t cell_at(int row, int column) {
    return cells[static_cast<size_t>(row * display.columns + column)];
}

// One cell's glyph at the terminal's cursor, which moves on.
void send_cell(uint16_t cell) {
    send_colours(static_cast<uint8_t>(cell >> 8));
    char glyph[4];
    terminal_write(glyph,
                   static_cast<size_t>(cp437_glyph(cell & 0xFF, display.kind.charset, glyph)));
    ++display.at_column;
}

// Without escape sequences: a new line when the row is another, CR to go back, the cells
// shown there to go forward. A row above cannot be reached; its line starts anew.
void teletype_move(int row, int column) {
    if (!display.at_known) {
        send("\r");  // somewhere on a line: its start
        display.at_column = 0;
    } else if (row != display.at_row && display.at_column > 0) {
        send("\r\n");
        display.at_column = 0;
    } else if (column < display.at_column) {
        send("\r");
        display.at_column = 0;
    }
    display.at_known = true;
    display.at_row = row;
    int end = at_most(column, display.shown_columns);
    while (display.at_column < end) send_cell(cell_at(row, display.at_column));
}

void measure() {
    display = Display{};
    display.ready = true;
    display.fd = terminal_fd();
    winsize size{};
    bool sized = display.fd >= 0 && ioctl(display.fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 &&
                 size.ws_row > 0;
    display.kind = terminal_kind();
    if (sized) {
        display.terminal_rows = size.ws_row;
        display.columns = size.ws_col >= 80 ? 80 : 40;
        display.rows = clamped(size.ws_row, 2, 255);
        display.shown_columns = at_most(size.ws_col, display.columns);
        display.shown_rows = at_most(size.ws_row, display.rows);
        display.terminal_columns = size.ws_col;
    }
    display.direct_output_shown = display.fd >= 0 && is_terminal(1);
    fill_cells(0, display.columns * display.rows, grey_blank);
    display.cursor_row = display.rows - 1;  // until the terminal says otherwise
    // A teletype is taken to be at the start of its bottom line.
    display.at_known = !display.kind.escapes;
    display.at_row = display.cursor_row;
}

Display& ready_display() {
    if (!display.ready) measure();
    return display;
}

bool drawn() { return display.fd >= 0; }

bool cursor_hidden_by_shape() { return (display.shape_start & 0x20) != 0; }

// The cursor shows except during line input with a shape that hides it.
bool cursor_to_show() { return !display.line_input || !cursor_hidden_by_shape(); }

void send_cursor_shown(bool shown) {
    if (shown == display.cursor_shown || !display.kind.escapes) return;
    send(shown ? "\x1b[?25h" : "\x1b[?25l");
    display.cursor_shown = shown;
}

// The cursor leaves its place for drawing or cursor moves.
void leave_cursor_place() { display.cursor_in_place = false; }

// Cells of one row, first to last (0-based, inclusive), from memory to the terminal.
// Drawn where the terminal's cursor or the program's stands, they follow on as typed
// text does and the cursor stays shown; drawn elsewhere, the cursor hides meanwhile.
void draw_row(int row, int first, int last) {
    if (row >= display.shown_rows) return;
    last = at_most(last, display.shown_columns - 1);
    if (first > last) return;
    bool at_terminal_cursor =
        display.at_known && display.at_row == row && display.at_column == first;
    bool at_program_cursor = display.cursor_row == row && display.cursor_column == first;
    send_cursor_shown(cursor_to_show() && (at_terminal_cursor || at_program_cursor));
    leave_cursor_place();
    move_terminal_cursor(row, first);
    for (int column = first; column <= last; ++column) send_cell(cell_at(row, column));
}

// A blanked row that reaches the right edge of the PC screen also clears the rest of a
// wider terminal's line. A teletype cannot blank what it has printed.
void draw_blank_row(int row, int first, int last) {
    if (!display.kind.escapes) return;
    draw_row(row, first, last);
    if (row < display.shown_rows && last == display.columns - 1 &&
        display.terminal_columns > display.columns) {
        send_own_colours();
        send("\x1b[K");
    }
}

CursorStyle style_of_shape() {
    if (display.shape_start == start_shape_start && display.shape_end == start_shape_end) {
        return CursorStyle::terminal_default;
    }
    return display.shape_start == display.shape_end ? CursorStyle::underline : CursorStyle::block;
}

long milliseconds_now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

// Finds ESC [ digits ; digits R in bytes[0..length): its first byte and the byte after it.
bool find_position_answer(const uint8_t* bytes, int length, int* first, int* after, int* row,
                          int* column) {
    for (int start = 0; start + 1 < length; ++start) {
        if (bytes[start] != 0x1b || bytes[start + 1] != '[') continue;
        int values[2] = {0, 0};
        int which = 0, at = start + 2;
        bool digits = false;
        for (; at < length; ++at) {
            uint8_t c = bytes[at];
            if (c >= '0' && c <= '9' && values[which] < 10000) {
                values[which] = values[which] * 10 + (c - '0');
                digits = true;
            } else if (c == ';' && which == 0 && digits) {
                which = 1;
                digits = false;
            } else {
                break;
            }
        }
        if (at < length && bytes[at] == 'R' && which == 1 && digits) {
            *first = start;
            *after = at + 1;
            *row = values[0];
            *column = values[1];
            return true;
        }
    }
    return false;
}

// Reads ESC [ row ; col R from the terminal; false without an answer in time. The other
// bytes read meanwhile were typed ahead: they go to the keyboard.
bool read_position_answer(int fd, int* row, int* column) {
    uint8_t bytes[64];
    int length = 0;
    long deadline = milliseconds_now() + query_timeout_ms;
    for (;;) {
        if (length == static_cast<int>(sizeof bytes)) {
            // Full of keys: pass on all but a part answer at the end.
            int keep = length - 1;
            while (keep > 0 && bytes[keep] != 0x1b) --keep;
            if (keep == 0) keep = length;
            keep_typed_ahead(bytes, static_cast<size_t>(keep));
            for (int i = keep; i < length; ++i) bytes[i - keep] = bytes[i];
            length -= keep;
        }
        long left = deadline - milliseconds_now();
        if (left <= 0) break;
        pollfd wait{fd, POLLIN, 0};
        if (poll(&wait, 1, static_cast<int>(left)) <= 0) continue;
        ssize_t got = read(fd, bytes + length, sizeof bytes - static_cast<size_t>(length));
        if (got <= 0) break;
        length += static_cast<int>(got);
        int first = 0, after = 0;
        if (find_position_answer(bytes, length, &first, &after, row, column)) {
            keep_typed_ahead(bytes, static_cast<size_t>(first));
            keep_typed_ahead(bytes + after, static_cast<size_t>(length - after));
            return true;
        }
    }
    keep_typed_ahead(bytes, static_cast<size_t>(length));
    return false;
}

// Asks the terminal where its cursor is (1-based). A controlling terminal is asked only
// from the foreground process group: raw mode is not ours to set from the background.
bool ask_cursor_position(int* row, int* column) {
    int fd = display.fd;
    termios before{};
    if (fd < 0 || !display.kind.escapes || !display.queries_answered || tcgetattr(fd, &before) != 0)
        return false;
    pid_t foreground = tcgetpgrp(fd);  // -1 when it is not our controlling terminal
    if (foreground >= 0 && foreground != getpgrp()) return false;
    flush_terminal();
    // Keys typed meanwhile reach the keyboard as they were sent; the answer is read
    // with waits of its own.
    termios raw = raw_modes(before);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (!change_modes(fd, raw, TCSANOW)) return false;
    const char query[] = "\x1b[6n";
    bool answered = write(fd, query, sizeof query - 1) == sizeof query - 1 &&
                    read_position_answer(fd, row, column);
    give_back_modes();
    if (!answered) display.queries_answered = false;
    return answered;
}

// A cell shows something: a glyph other than a blank, or a coloured background.
bool cell_shows(uint16_t cell) {
    uint8_t character = cell & 0xFF;
    bool blank = character == ' ' || character == 0 || character == 0xFF;
    return !blank || (cell & 0x7000) != 0;
}

// The lowest row of the terminal that shows a cell the program wrote; -1 for none.
int lowest_row_shown() {
    for (int row = display.shown_rows - 1; row >= 0; --row) {
        for (int column = 0; column < display.shown_columns; ++column) {
            if (cell_shows(cells[static_cast<size_t>(row * display.columns + column)])) return row;
        }
    }
    return -1;
}

// The terminal's rows top to bottom (0-based) scroll up by lines, so that text already on
// the terminal moves along; the new rows are blank in the attribute's background. No
// scroll region: rows deleted at the top and as many inserted below the area. A teletype
// scrolls by itself: its line moves up with the cells.
void scroll_terminal_rows(int top, int bottom, int lines, uint8_t attribute) {
    if (!display.kind.escapes) {
        if (display.at_row >= top && display.at_row <= bottom) display.at_row -= lines;
        return;
    }
    send_colours(attribute);
    move_terminal_cursor(top, 0);
    send("\x1b[");
    send_number(lines);
    send("M");
    if (bottom < display.terminal_rows - 1) {
        move_terminal_cursor(bottom - lines + 1, 0);
        send("\x1b[");
        send_number(lines);
        send("L");
    }
}

// The terminal scrolled as a whole, one row up: so do the cells.
void scroll_cells_up() {
    int end = display.columns * display.rows;
    memmove(cells, cells + display.columns,
            static_cast<size_t>(end - display.columns) * sizeof cells[0]);
    fill_cells(end - display.columns, end, grey_blank);
}

// LF on the terminal: the next row, or the whole terminal scrolls on its bottom row.
void teletype_line_feed() {
    if (display.cursor_row < display.shown_rows - 1) {
        ++display.cursor_row;
    } else if (display.shown_rows == display.rows) {
        scroll_cells_up();
    }
}

// Where the terminal's cursor stands, asked after bytes the display did not see.
void find_lost_cursor() {
    int row = 0, column = 0;
    if (!ask_cursor_position(&row, &column)) return;
    display.cursor_row = clamped(row - 1, 0, display.shown_rows - 1);
    display.cursor_column = clamped(column - 1, 0, display.terminal_columns - 1);
    display.cursor_in_place = true;
    display.cursor_lost = false;
    display.at_known = true;
    display.at_row = display.cursor_row;
    display.at_column = display.cursor_column;
}

}  // namespace

void finish_display_frame() {
    if (!display.ready || !drawn()) return;
    bool visible = cursor_to_show();
    if (!display.cursor_in_place) {
        move_terminal_cursor(at_most(display.cursor_row, display.shown_rows - 1),
                             at_most(display.cursor_column, display.shown_columns - 1));
        display.cursor_in_place = true;
        display.cursor_known = true;
        display.cursor_lost = false;
    }
    if (visible && display.kind.escapes) {
        CursorStyle style = display.line_input ? style_of_shape() : CursorStyle::terminal_default;
        if (style != display.style) {
            send("\x1b[");
            send_number(static_cast<int>(style));
            send(" q");
            display.style = style;
        }
    }
    send_cursor_shown(visible);
    send_own_colours();
}

void display_line_input(LineInput state) {
    ready_display();
    display.line_input = state == LineInput::active;
    if (state == LineInput::ended) flush_terminal();  // the terminal's own shape again
}

void display_cursor_moved() {
    display.cursor_known = false;
    display.at_known = false;
    if (display.ready) display.cursor_lost = true;
}

void display_direct_output(uint8_t byte) {
    if (!display.ready || !drawn() || !display.direct_output_shown) {
        display_cursor_moved();
        return;
    }
    display.cursor_known = false;
    if (display.cursor_lost) return;
    int& row = display.cursor_row;
    int& column = display.cursor_column;  // terminal_columns: the wrap is pending
    row = at_most(row, display.shown_rows - 1);
    column = at_most(column, display.terminal_columns);
    switch (byte) {
    case '\r': column = 0; break;
    case '\n': teletype_line_feed(); break;
    case '\b': column = at_least(at_most(column, display.terminal_columns - 1) - 1, 0); break;
    case '\t': column = at_most((column / 8 + 1) * 8, display.terminal_columns - 1); break;
    default:
        if (byte < 0x20 || byte == 0x7F) break;  // the bell and other controls
        if (column == display.terminal_columns) {
            column = 0;
            teletype_line_feed();
        }
        if (column < display.columns)
            cells[static_cast<size_t>(row * display.columns + column)] =
                static_cast<uint16_t>(byte | (grey_blank & 0xFF00));
        ++column;
        break;
    }
    display.cursor_in_place = true;
    display.at_known = column < display.terminal_columns;  // a pending wrap is no cell
    display.at_row = row;
    display.at_column = column;
}

void leave_cursor_below_output() {
    if (!display.ready || !drawn()) return;
    if (display.cursor_lost) find_lost_cursor();
    if (display.cursor_lost) return;  // not known: left where it is
    int lowest = lowest_row_shown();
    if (lowest < 0) return;  // the program showed nothing here
    int bottom = display.shown_rows - 1;
    int cursor_row = at_most(display.cursor_row, bottom);
    int below_cursor = display.cursor_column > 0 ? cursor_row + 1 : cursor_row;
    int target = at_least(lowest + 1, below_cursor);
    if (target <= bottom) {
        if (target == cursor_row && display.cursor_column == 0) return;
        display.cursor_row = target;
        display.cursor_column = 0;
        display.cursor_in_place = false;
        return;
    }
    if (display.kind.escapes) {
        move_terminal_cursor(bottom, 0);
        send(
            "\x1b"
            "D");
    } else {
        send("\r\n");
    }
    display.at_known = true;
    display.at_row = bottom;
    display.at_column = 0;
    if (display.shown_rows == display.rows) scroll_cells_up();
    display.cursor_row = bottom;
    display.cursor_column = 0;
    display.cursor_in_place = true;
}

void reset_display() { display = Display{}; }

}  // namespace posix

namespace pc {

using posix::at_most;
using posix::cells;
using posix::clamped;
using posix::display;
using posix::fill_cells;
using posix::ready_display;

VideoState video_state() {
    ready_display();
    return {static_cast<uint8_t>(display.columns == 80 ? 3 : 1),
            static_cast<uint8_t>(display.columns), 0};
}

uint8_t video_rows() { return static_cast<uint8_t>(ready_display().rows); }

DisplayClass display_class() { return DisplayClass::terminal; }

void set_video_mode(uint8_t) {
    ready_display();
    fill_cells(0, display.columns * display.rows, posix::grey_blank);
    display.cursor_row = 0;
    display.cursor_column = 0;
    if (!posix::drawn()) return;
    posix::leave_cursor_place();
    for (int row = 0; row < display.rows; ++row) posix::draw_blank_row(row, 0, display.columns - 1);
}

void select_page(uint8_t) {}  // one page

CursorState read_cursor(uint8_t) {
    ready_display();
    int row = 0, column = 0;
    if (posix::ask_cursor_position(&row, &column)) {
        display.cursor_row = clamped(row - 1, 0, display.rows - 1);
        display.cursor_column = clamped(column - 1, 0, display.columns - 1);
        display.cursor_in_place =
            row - 1 == display.cursor_row && column - 1 == display.cursor_column;
        display.cursor_known = true;
        display.cursor_lost = false;
        display.at_known = true;
        display.at_row = row - 1;
        display.at_column = column - 1;
    } else {
        // Unknown, as at the start: on the bottom row, below anything a command printed.
        display.cursor_row = display.rows - 1;
        display.cursor_column = 0;
    }
    return {static_cast<uint8_t>(display.cursor_row), static_cast<uint8_t>(display.cursor_column),
            display.shape_start, display.shape_end};
}

void set_cursor_position(uint8_t, uint8_t row, uint8_t column) {
    ready_display();
    int new_row = at_most(row, display.rows - 1);
    int new_column = at_most(column, display.columns - 1);
    if (display.cursor_known && new_row == display.cursor_row &&
        new_column == display.cursor_column)
        return;
    display.cursor_row = new_row;
    display.cursor_column = new_column;
    display.cursor_in_place = false;
}

void set_cursor_shape(uint8_t start_line, uint8_t end_line) {
    ready_display();
    display.shape_start = start_line;
    display.shape_end = end_line;
}

void scroll_up(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t lines,
               uint8_t attribute) {
    ready_display();
    int last_row = at_most(bottom, display.rows - 1);
    int last_column = at_most(right, display.columns - 1);
    if (top > last_row || left > last_column) return;
    int height = last_row - top + 1;
    bool blank_all = lines == 0 || lines >= height;
    uint16_t blank = static_cast<uint16_t>(' ' | attribute << 8);
    for (int row = top; row <= last_row; ++row) {
        for (int column = left; column <= last_column; ++column) {
            size_t to = static_cast<size_t>(row * display.columns + column);
            int from = row + lines;
            cells[to] = !blank_all && from <= last_row
                            ? cells[static_cast<size_t>(from * display.columns + column)]
                            : blank;
        }
    }
    if (!posix::drawn()) return;
    posix::leave_cursor_place();
    bool whole_width = left == 0 && last_column == display.columns - 1;
    if (blank_all) {
        for (int row = top; row <= last_row; ++row) posix::draw_blank_row(row, left, last_column);
    } else if (whole_width && last_row < display.shown_rows) {
        posix::scroll_terminal_rows(top, last_row, lines, attribute);
    } else {
        for (int row = top; row <= last_row; ++row) posix::draw_row(row, left, last_column);
    }
}

void write_cells(uint8_t, uint8_t row, uint8_t column, const uint16_t* given, uint16_t count) {
    ready_display();
    int first = row * display.columns + column;
    int end = at_most(first + count, display.columns * display.rows);
    if (row >= display.rows || first >= end) return;
    memcpy(cells + first, given, static_cast<size_t>(end - first) * sizeof given[0]);
    if (!posix::drawn()) return;
    for (int at = first; at < end;) {
        int this_row = at / display.columns;
        int row_end = at_most(end, (this_row + 1) * display.columns);
        posix::draw_row(this_row, at % display.columns, (row_end - 1) % display.columns);
        at = row_end;
    }
}

void set_border(uint8_t) {}  // a terminal has no border
void reset_palette() {}      // nor palette registers

}  // namespace pc
