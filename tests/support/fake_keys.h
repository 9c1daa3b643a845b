// The scripted test platform, keyboard side: the keyboard BIOS of pc.h as a script of
// key words (scan code << 8 | character). Keys arrive in batches: a batch becomes the
// keyboard buffer when the program waits for a key and the buffer is empty, so the keys
// after the first of a batch are already waiting when the program looks.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace fake {

// No keys, enhanced keyboard, no key input going on (fake::reset_machine calls it).
void reset_keys();

// Keys pressed one by one: each waits until the program has used the one before.
void press_keys(std::initializer_list<uint16_t> keys);
// Keys typed ahead together: they are in the buffer at once.
void type_ahead(std::initializer_list<uint16_t> keys);
void type_ahead(const std::vector<uint16_t>& keys);
// Each byte as the key that gives that character (letters, digits, punctuation, blank
// with the scan codes of a US keyboard), pressed one by one.
void press_text(const std::string& text);
// The key word that gives the character c on a US keyboard (Enter, Esc, Tab, ...).
uint16_t key_for(char c);

void set_enhanced_keyboard(bool enhanced);

// Key words of the standard PC keyboard.
namespace key {
constexpr uint16_t enter = 0x1C0D, esc = 0x011B, backspace = 0x0E08, tab = 0x0F09;
constexpr uint16_t shift_tab = 0x0F00, ctrl_break = 0x0000, ctrl_2 = 0x0300;
constexpr uint16_t left = 0x4B00, right = 0x4D00, up = 0x4800, down = 0x5000;
constexpr uint16_t home = 0x4700, end = 0x4F00, page_up = 0x4900, page_down = 0x5100;
constexpr uint16_t ins = 0x5200, del = 0x5300;
constexpr uint16_t ctrl_left = 0x7300, ctrl_right = 0x7400, ctrl_end = 0x7500;
constexpr uint16_t ctrl_home = 0x7700, ctrl_page_down = 0x7600, ctrl_page_up = 0x8400;
constexpr uint16_t f1 = 0x3B00, f10 = 0x4400, f11 = 0x8500, f12 = 0x8600;
constexpr uint16_t shift_f1 = 0x5400, alt_a = 0x1E00, alt_1 = 0x7800;
constexpr uint16_t ctrl_backslash = 0x2B1C, ctrl_right_bracket = 0x1B1D;
constexpr uint16_t ctrl_caret = 0x071E, ctrl_underscore = 0x0C1F;
// The grey cursor block with the enhanced functions: 224 in the character byte.
constexpr uint16_t grey_left = 0x4BE0, grey_right = 0x4DE0, grey_home = 0x47E0;
constexpr uint16_t grey_end = 0x4FE0, grey_del = 0x53E0, grey_ins = 0x52E0;
// Ctrl with a letter: the letter's scan code and the character 1 to 26.
constexpr uint16_t ctrl(char letter) {
    constexpr uint8_t scans[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                   0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                   0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    return static_cast<uint16_t>(scans[letter - 'A'] << 8 | (letter - 'A' + 1));
}
}  // namespace key

int keys_left();  // keys of the script not read yet
int keys_read();
bool key_input_active();  // between begin_key_input and end_key_input
int key_input_begins();
bool last_read_enhanced();  // which functions the last read_key asked for

// The hardware cursor as the fake screen showed it at each read_key that had to wait
// for its key (the buffer was empty).
struct KeyWait {
    bool cursor_hidden;
    uint8_t start_line;     // shape: 7 overwrite, 4 insert (colour display)
    int row, column;        // from 1
    bool key_input_active;  // between begin_key_input and end_key_input
};
const std::vector<KeyWait>& key_waits();

}  // namespace fake
