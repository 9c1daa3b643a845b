// Keyboard line input: the prompt, the keys (or the bytes of a redirected standard
// input) through the line editor, and the line drawn on the screen as it changes.
#include "services/keyboard.h"

#include "platform/pc.h"
#include "services/console.h"
#include "services/dos_errors.h"
#include "services/line_editor.h"
#include "services/line_ends.h"
#include "services/program_frame.h"
#include "services/statement.h"

namespace {

// Byte 0 of a redirected input stands for the key that gives code 0 (Ctrl-2); key
// word 0 itself is Ctrl-Break.
constexpr uint16_t key_ctrl_2 = 0x0300;
constexpr uint8_t bell_byte = 7;

// A redirected standard input's line ends, from one line to the next.
LineEnds input_line_ends;

// Where the line stands on the screen and what its cells show. The line runs from its
// first cell over the right edge into the following rows; the cell after its last byte
// is where the cursor goes at the end of the line.
struct LineView {
    bool shown;         // false: standard output redirected, nothing drawn
    int16_t start_row;  // the cell of byte 0; moves up when the text scrolls
    uint8_t start_column;
    uint8_t drawn[max_line_length];  // the bytes the cells show now
    uint8_t drawn_length;
};

struct Cell {
    int16_t row;
    uint8_t column;
};

Cell cell_of(const LineView& view, uint16_t index) {
    const ConsoleState& console = console_state();
    uint16_t offset = static_cast<uint16_t>(view.start_column - 1 + index);
    return {static_cast<int16_t>(view.start_row + offset / console.columns),
            static_cast<uint8_t>(offset % console.columns + 1)};
}

// Scrolls the text area until the cell of index lies inside it.
void make_visible(LineView& view, uint16_t index) {
    while (cell_of(view, index).row > console_state().text_bottom) {
        scroll_text_area_up();
        --view.start_row;
    }
}

// Cells of indices from to to - 1: the given bytes, or blanks when bytes is null.
void draw_cells(const LineView& view, uint16_t from, uint16_t to, const uint8_t* bytes) {
    const ConsoleState& console = console_state();
    while (from < to) {
        Cell cell = cell_of(view, from);
        uint16_t run = static_cast<uint16_t>(console.columns - cell.column + 1);
        if (run > to - from) run = static_cast<uint16_t>(to - from);
        if (cell.row >= console.text_top) {
            write_text_cells(static_cast<uint8_t>(cell.row), cell.column,
                             bytes ? bytes + from : nullptr, run);
        }
        from = static_cast<uint16_t>(from + run);
    }
}

// The console cursor on a cell; rows above the text area are not shown, and a cell
// there puts the cursor on the text area's top row.
void put_cursor_at(Cell cell) {
    uint8_t text_top = console_state().text_top;
    move_cursor(static_cast<uint8_t>(cell.row < text_top ? text_top : cell.row), cell.column);
}

// The cursor on position: the cell of that byte; at the end of a line that fills its
// last row exactly, the pending-wrap position of that row.
void put_cursor_on(const LineView& view, const LineEditor& editor) {
    uint16_t index = editor.position;
    Cell cell = cell_of(view, index);
    if (index > 0 && index == editor.length && cell.column == 1) {
        cell = cell_of(view, static_cast<uint16_t>(index - 1));
        cell.column = static_cast<uint8_t>(console_state().columns + 1);
    }
    put_cursor_at(cell);
}

// The line again from its first changed byte to its end; cells it no longer covers
// blanked; the cursor back on position.
void redraw(LineView& view, const LineEditor& editor) {
    if (!view.shown) return;
    make_visible(view, editor.length > 0 ? editor.length - 1 : 0);  // its last byte
    uint8_t first = 0;
    while (first < editor.length && first < view.drawn_length &&
           editor.line[first] == view.drawn[first])
        ++first;
    draw_cells(view, first, editor.length, editor.line);
    if (view.drawn_length > editor.length)
        draw_cells(view, editor.length, view.drawn_length, nullptr);
    for (uint8_t i = first; i < editor.length; ++i) view.drawn[i] = editor.line[i];
    view.drawn_length = editor.length;
    put_cursor_on(view, editor);
}

void start_view(LineView& view) {
    const ConsoleState& console = console_state();
    view.shown = !console.output_redirected;
    view.drawn_length = 0;
    if (view.shown && console.cursor_column > console.columns) screen_line_end();
    view.start_row = console.cursor_row;
    view.start_column = console.cursor_column;
}

void ring_bell() { pc::direct_console_out(bell_byte); }

// Ctrl-C or Ctrl-Break: the cursor after the text, so that "*Break*" follows it.
[[noreturn]] void break_line(LineView& view, const LineEditor& editor, bool from_keyboard) {
    if (view.shown) {
        make_visible(view, editor.length);
        put_cursor_at(cell_of(view, editor.length));
        place_bios_cursor();
    }
    if (from_keyboard) pc::end_key_input();
    stop_on_break();
}

void act_on_key(LineEditor& editor, LineView& view, uint16_t key, KeyMeaning meaning,
                bool from_keyboard) {
    switch (meaning.action) {
    case KeyAction::break_input: break_line(view, editor, from_keyboard);
    case KeyAction::toggle_key_line: toggle_key_line(); break;
    case KeyAction::bell: ring_bell(); break;
    default:
        if (!apply_edit(editor, meaning, key_character(key))) ring_bell();
        break;
    }
}

uint16_t wait_for_key(const LineEditor& editor, bool enhanced) {
    show_cursor(editor.insert_mode ? CursorShape::insert : CursorShape::overwrite);
    uint16_t key = pc::read_key(enhanced);
    hide_cursor();
    return key;
}

void read_from_keyboard(LineEditor& editor, LineView& view) {
    const bool enhanced = console_state().enhanced_keys;
    pc::begin_key_input();
    bool holding = false;  // a key read while gathering waiting characters, not yet used
    uint16_t held_key = 0;
    while (!editor.done) {
        uint16_t key = holding ? held_key : wait_for_key(editor, enhanced);
        holding = false;
        KeyMeaning meaning = key_meaning(key, enhanced);
        if (meaning.action == KeyAction::type) {
            // This character and those already waiting behind it, as one group.
            uint8_t group[waiting_group_size];
            uint8_t count = 0;
            group[count++] = key_character(key);
            while (count < waiting_group_size && pc::key_waiting(enhanced)) {
                uint16_t next = pc::read_key(enhanced);
                if (key_meaning(next, enhanced).action != KeyAction::type) {
                    holding = true;
                    held_key = next;
                    break;
                }
                group[count++] = key_character(next);
            }
            if (!type_bytes(editor, group, count)) ring_bell();
        } else {
            act_on_key(editor, view, key, meaning, true);
        }
        redraw(view, editor);
    }
    pc::end_key_input();
}

// Standard input redirected: each byte is the key with that code. A line end of the
// host's text is Enter; its line feed goes with it (after a CR it would be the next
// line's first key, Ctrl-J, which does nothing there).
void read_from_input(LineEditor& editor, LineView& view) {
    while (!editor.done) {
        uint8_t byte = 0;
        pc::DosResult read = pc::read_file(0, &byte, 1);
        // A device error is that error, as for any other read; the end is no error of it.
        if (is_device_error(read.error)) raise_error(device_error(read.error));
        if (read.error != pc::dos_ok || read.value == 0)
            raise_error(RunTimeError::input_past_end_of_file);
        byte = input_line_ends.read_once(byte);  // a line end is Enter, a carriage return
        uint16_t key = byte == 0 ? key_ctrl_2 : byte;
        act_on_key(editor, view, key, key_meaning(key, false), false);
        redraw(view, editor);
    }
}

}  // namespace

void read_keyboard_line(const ByteString& prompt, ByteString& target) {
    SERVICE_STATEMENT();
    take_first_screen_use();
    screen_write_without_fit(prompt);  // never moved to a fresh row first

    LineView view;
    start_view(view);
    LineEditor editor;
    start_line(editor);
    redraw(view, editor);

    if (console_state().input_redirected)
        read_from_input(editor, view);
    else
        read_from_keyboard(editor, view);

    screen_line_end();
    target = ByteView(editor.line, editor.length);
}
