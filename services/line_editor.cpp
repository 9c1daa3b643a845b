// The line editor: editing operations on the line being typed and the key table.
#include "services/line_editor.h"

void start_line(LineEditor& editor) {
    editor.length = 0;
    editor.position = 0;
    editor.insert_mode = false;
    editor.done = false;
}

// ---- editing operations -------------------------------------------------------------

static void remove_bytes(LineEditor& editor, uint8_t at, uint8_t count) {
    for (uint8_t i = at; i + count < editor.length; ++i) editor.line[i] = editor.line[i + count];
    editor.length = static_cast<uint8_t>(editor.length - count);
}

bool type_bytes(LineEditor& editor, const uint8_t* bytes, uint8_t count) {
    // In overwrite mode only the bytes that run past the end lengthen the line.
    unsigned end = editor.position + count;
    unsigned new_length = editor.insert_mode    ? editor.length + count
                          : end > editor.length ? end
                                                : editor.length;
    if (new_length > max_line_length) return false;
    if (editor.insert_mode) {
        for (unsigned i = editor.length; i > editor.position; --i)
            editor.line[i - 1 + count] = editor.line[i - 1];
    }
    for (uint8_t i = 0; i < count; ++i) editor.line[editor.position + i] = bytes[i];
    editor.length = static_cast<uint8_t>(new_length);
    editor.position = static_cast<uint8_t>(end);
    return true;
}

bool type_byte(LineEditor& editor, uint8_t byte) { return type_bytes(editor, &byte, 1); }

void accept_line(LineEditor& editor) { editor.done = true; }

void delete_back(LineEditor& editor) {
    if (editor.position > 0) {
        --editor.position;
        remove_bytes(editor, editor.position, 1);
    } else if (editor.length > 0) {
        remove_bytes(editor, 0, 1);
    }
}

void delete_here(LineEditor& editor) {
    if (editor.position < editor.length) remove_bytes(editor, editor.position, 1);
}

void move_left(LineEditor& editor) {
    if (editor.position > 0) --editor.position;
}

bool move_right(LineEditor& editor) {
    if (editor.position < editor.length) {
        ++editor.position;
        return true;
    }
    return type_byte(editor, ' ');
}

void move_home(LineEditor& editor) { editor.position = 0; }

void move_end(LineEditor& editor) { editor.position = editor.length; }

bool is_word_byte(uint8_t byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
           (byte >= '0' && byte <= '9');
}

void word_left(LineEditor& editor) {
    while (editor.position > 0 && !is_word_byte(editor.line[editor.position - 1]))
        --editor.position;
    while (editor.position > 0 && is_word_byte(editor.line[editor.position - 1])) --editor.position;
}

void word_right(LineEditor& editor) {
    while (editor.position < editor.length && is_word_byte(editor.line[editor.position]))
        ++editor.position;
    while (editor.position < editor.length && !is_word_byte(editor.line[editor.position]))
        ++editor.position;
}

void delete_to_end(LineEditor& editor) { editor.length = editor.position; }

void clear_line(LineEditor& editor) {
    editor.length = 0;
    editor.position = 0;
}

bool tab_forward(LineEditor& editor) {
    static const uint8_t blanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    return type_bytes(editor, blanks, static_cast<uint8_t>(8 - editor.position % 8));
}

void toggle_insert(LineEditor& editor) { editor.insert_mode = !editor.insert_mode; }

bool apply_edit(LineEditor& editor, KeyMeaning meaning, uint8_t character) {
    if (meaning.insert == InsertEffect::ends) editor.insert_mode = false;
    switch (meaning.action) {
    case KeyAction::type: return type_byte(editor, character);
    case KeyAction::accept: accept_line(editor); return true;
    case KeyAction::backspace: delete_back(editor); return true;
    case KeyAction::delete_here: delete_here(editor); return true;
    case KeyAction::left: move_left(editor); return true;
    case KeyAction::right: return move_right(editor);
    case KeyAction::home: move_home(editor); return true;
    case KeyAction::end: move_end(editor); return true;
    case KeyAction::word_left: word_left(editor); return true;
    case KeyAction::word_right: word_right(editor); return true;
    case KeyAction::delete_to_end: delete_to_end(editor); return true;
    case KeyAction::clear_line: clear_line(editor); return true;
    case KeyAction::tab: return tab_forward(editor);
    case KeyAction::toggle_insert: toggle_insert(editor); return true;
    case KeyAction::ignore:
    case KeyAction::toggle_key_line:
    case KeyAction::nothing:
    case KeyAction::bell:
    case KeyAction::break_input: return true;
    }
    return true;
}

// ---- the key table ------------------------------------------------------------------

namespace {

using A = KeyAction;
using I = InsertEffect;

// Keys that give a character below 32, by that character (Ctrl with a letter, Enter,
// Backspace, Tab, Esc ...). Character 0 never gets here: it is an extended key.
constexpr KeyMeaning control_keys[32] = {
    /*  0        */ {A::ignore, I::kept},
    /*  1 Ctrl-A */ {A::type, I::kept},
    /*  2 Ctrl-B */ {A::word_left, I::ends},
    /*  3 Ctrl-C */ {A::break_input, I::kept},
    /*  4 Ctrl-D */ {A::type, I::kept},
    /*  5 Ctrl-E */ {A::delete_to_end, I::ends},
    /*  6 Ctrl-F */ {A::word_right, I::ends},
    /*  7 Ctrl-G */ {A::bell, I::kept},
    /*  8 Backspace, Ctrl-H */ {A::backspace, I::kept},
    /*  9 Tab, Ctrl-I */ {A::tab, I::kept},
    /* 10 Ctrl-J */ {A::nothing, I::ends},
    /* 11 Ctrl-K */ {A::home, I::ends},
    /* 12 Ctrl-L */ {A::bell, I::kept},
    /* 13 Enter, Ctrl-M */ {A::accept, I::ends},
    /* 14 Ctrl-N */ {A::end, I::ends},
    /* 15 Ctrl-O */ {A::type, I::kept},
    /* 16 Ctrl-P */ {A::type, I::kept},
    /* 17 Ctrl-Q */ {A::type, I::kept},
    /* 18 Ctrl-R */ {A::toggle_insert, I::toggled},
    /* 19 Ctrl-S */ {A::type, I::kept},
    /* 20 Ctrl-T */ {A::toggle_key_line, I::kept},
    /* 21 Ctrl-U */ {A::clear_line, I::ends},
    /* 22 Ctrl-V */ {A::type, I::kept},
    /* 23 Ctrl-W */ {A::type, I::kept},
    /* 24 Ctrl-X */ {A::type, I::kept},
    /* 25 Ctrl-Y */ {A::type, I::kept},
    /* 26 Ctrl-Z */ {A::type, I::kept},
    /* 27 Esc    */ {A::clear_line, I::ends},
    /* 28 Ctrl-\ */ {A::right, I::ends},
    /* 29 Ctrl-] */ {A::left, I::ends},
    /* 30 Ctrl-^ */ {A::bell, I::kept},
    /* 31 Ctrl-_ */ {A::bell, I::kept},
};

// Extended keys (character 0, or 224 for the grey cursor block), by ranges of scan
// codes of the standard PC keyboard. Scan codes not listed are ignored.
struct ExtendedKeys {
    uint8_t first_scan, last_scan;
    KeyMeaning meaning;
};

constexpr ExtendedKeys extended_keys[] = {
    {0x03, 0x03, {A::bell, I::kept}},              // Ctrl-2 (the key that gives code 0)
    {0x0F, 0x0F, {A::bell, I::kept}},              // Shift-Tab
    {0x10, 0x19, {A::bell, I::kept}},              // Alt-Q to Alt-P
    {0x1E, 0x26, {A::bell, I::kept}},              // Alt-A to Alt-L
    {0x2C, 0x32, {A::bell, I::kept}},              // Alt-Z to Alt-M
    {0x3B, 0x44, {A::nothing, I::kept}},           // F1 to F10
    {0x47, 0x47, {A::home, I::ends}},              // Home
    {0x48, 0x48, {A::bell, I::kept}},              // Up
    {0x49, 0x49, {A::bell, I::kept}},              // PgUp
    {0x4B, 0x4B, {A::left, I::ends}},              // Left
    {0x4D, 0x4D, {A::right, I::ends}},             // Right
    {0x4F, 0x4F, {A::end, I::ends}},               // End
    {0x50, 0x50, {A::bell, I::kept}},              // Down
    {0x51, 0x51, {A::bell, I::kept}},              // PgDn
    {0x52, 0x52, {A::toggle_insert, I::toggled}},  // Ins
    {0x53, 0x53, {A::delete_here, I::kept}},       // Del
    {0x54, 0x71, {A::bell, I::kept}},              // Shift-, Ctrl-, Alt-F1 to F10
    {0x72, 0x72, {A::bell, I::kept}},              // Ctrl-PrtSc
    {0x73, 0x73, {A::word_left, I::ends}},         // Ctrl-Left
    {0x74, 0x74, {A::word_right, I::ends}},        // Ctrl-Right
    {0x75, 0x75, {A::delete_to_end, I::ends}},     // Ctrl-End
    {0x76, 0x77, {A::bell, I::kept}},              // Ctrl-PgDn, Ctrl-Home
    {0x78, 0x83, {A::bell, I::kept}},              // Alt-1 to Alt-0, Alt-minus, Alt-equals
    {0x84, 0x84, {A::bell, I::kept}},              // Ctrl-PgUp
    {0x85, 0x86, {A::nothing, I::kept}},           // F11, F12
    {0x87, 0x8C, {A::bell, I::kept}},              // Shift-, Ctrl-, Alt-F11 and F12
};

KeyMeaning extended_key_meaning(uint8_t scan) {
    for (const ExtendedKeys& keys : extended_keys)
        if (scan >= keys.first_scan && scan <= keys.last_scan) return keys.meaning;
    return {A::ignore, I::kept};
}

}  // namespace

KeyMeaning key_meaning(uint16_t key, bool enhanced_keys) {
    if (key == key_ctrl_break) return {A::break_input, I::kept};
    uint8_t character = key_character(key);
    uint8_t scan = key_scan_code(key);
    if (character == 0) return extended_key_meaning(scan);
    if (enhanced_keys && (character == 0xE0 || character == 0xF0)) {
        if (scan == 0) return {A::ignore, I::kept};
        return extended_key_meaning(scan);
    }
    if (character < 32) return control_keys[character];
    return {A::type, I::kept};
}
