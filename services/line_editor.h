// The line editor of read_keyboard_line: the state of one line being typed, one small
// operation per editing key, and the key table that maps PC keyboard BIOS key words
// (scan code << 8 | character) to those operations. Nothing here touches the screen.
#pragma once
#include <stddef.h>
#include <stdint.h>

constexpr uint8_t max_line_length = 255;
// Characters that were waiting in the keyboard buffer are applied this many at a time.
constexpr uint8_t waiting_group_size = 16;

struct LineEditor {
    uint8_t line[max_line_length];  // the bytes typed so far
    uint8_t length;                 // 0 to 255
    uint8_t position;               // 0 to length: the index the cursor stands on
    bool insert_mode;               // off (overwrite mode) at the start of every line
    bool done;                      // set by Enter
};

void start_line(LineEditor& editor);

// ---- editing operations: each changes only the editor; false means "ring the bell" --

bool type_bytes(LineEditor& editor, const uint8_t* bytes, uint8_t count);
bool type_byte(LineEditor& editor, uint8_t byte);
void accept_line(LineEditor& editor);
void delete_back(LineEditor& editor);  // Backspace
void delete_here(LineEditor& editor);  // Del
void move_left(LineEditor& editor);
bool move_right(LineEditor& editor);  // at the end it types a blank
void move_home(LineEditor& editor);
void move_end(LineEditor& editor);
void word_left(LineEditor& editor);
void word_right(LineEditor& editor);
void delete_to_end(LineEditor& editor);
void clear_line(LineEditor& editor);
bool tab_forward(LineEditor& editor);  // blanks up to the next multiple of 8
void toggle_insert(LineEditor& editor);

// A word is a run of A-Z, a-z and 0-9; every other byte, 128 to 255 included, separates.
bool is_word_byte(uint8_t byte);

// ---- the key table ------------------------------------------------------------------

enum class KeyAction : uint8_t {
    ignore,  // any key without a meaning
    type,    // the key's character is typed
    accept,
    backspace,
    delete_here,
    left,
    right,
    home,
    end,
    word_left,
    word_right,
    delete_to_end,
    clear_line,
    tab,
    toggle_insert,
    toggle_key_line,  // the console's function-key line
    nothing,          // a key that does nothing but may end insert mode
    bell,
    break_input,  // Ctrl-C, Ctrl-Break
};

enum class InsertEffect : uint8_t { kept, ends, toggled };

struct KeyMeaning {
    KeyAction action;
    InsertEffect insert;
};

// What a key word means. With the enhanced keyboard functions the characters 224 and
// 240 mark extended keys (224: the grey cursor block, which acts like its keypad twin)
// and cannot be typed.
KeyMeaning key_meaning(uint16_t key, bool enhanced_keys);

constexpr uint16_t key_ctrl_break = 0x0000;
constexpr uint8_t key_character(uint16_t key) { return static_cast<uint8_t>(key); }
constexpr uint8_t key_scan_code(uint16_t key) { return static_cast<uint8_t>(key >> 8); }

// Carries out an editing action with its effect on insert mode; character is the byte
// that type types. toggle_key_line, bell and break_input belong to the caller and change
// nothing here. False means "ring the bell".
bool apply_edit(LineEditor& editor, KeyMeaning meaning, uint8_t character);
