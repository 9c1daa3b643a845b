// The scripted test platform, keyboard side.
#include "support/fake_keys.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "platform/pc.h"
#include "support/fake_screen.h"

namespace {

// Plays a scripted sequence of key words to the program under test. The test side appends batches
// to the script; read_key moves the front batch into the buffer once that is empty and hands out
// one key per call. key_waiting looks at the buffer alone, so it sees the rest of the current
// batch but no later one. Both sides share one state object, which also collects what the tests
// ask about afterwards, and reset_keys replaces it whole.
struct KeyState {
    std::deque<std::vector<uint16_t>> batches;  // the script, not yet in the buffer
    std::deque<uint16_t> buffer;                // keys waiting now
    bool enhanced = true;
    bool input_active = false;
    int input_begins = 0;
    int read = 0;
    bool last_enhanced = false;
    std::vector<fake::KeyWait> waits;
};

KeyState state;

}  // namespace

namespace fake {

void reset_keys() { state = KeyState{}; }

void press_keys(std::initializer_list<uint16_t> keys) {
    for (uint16_t k : keys) state.batches.push_back({k});
}

void type_ahead(std::initializer_list<uint16_t> keys) { state.batches.push_back(keys); }
void type_ahead(const std::vector<uint16_t>& keys) { state.batches.push_back(keys); }

uint16_t key_for(char c) {
    // Scan codes of a US keyboard for the characters 32 to 126, shifted or not.
    static const char* const rows[] = {
        "1!", "2@", "3#", "4$", "5%", "6^", "7&", "8*", "9(", "0)", "-_", "=+",
    };
    static const char letters[] = "qwertyuiopasdfghjklzxcvbnm";
    // Runs parallel to letters: entry i is the scan code of letters[i], so both must keep the same
    // order and length.
    static const uint8_t letter_scans[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18,
                                           0x19, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25,
                                           0x26, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32};
    static const struct {
        const char* chars;
        uint8_t scan;
    } others[] = {{"[{", 0x1A},  {"]}", 0x1B},   {";:", 0x27}, {"'\"", 0x28}, {"`~", 0x29},
                  {"\\|", 0x2B}, {",<", 0x33},   {".>", 0x34}, {"/?", 0x35},  {" ", 0x39},
                  {"\r", 0x1C},  {"\x1b", 0x01}, {"\t", 0x0F}, {"\b", 0x0E}};
    // Goes through uint8_t so that a negative char cannot spread sign bits into the scan code half
    // of the word.
    uint8_t byte = static_cast<uint8_t>(c);
    // Subtracting 32 turns a lower-case ASCII letter into its capital, and both share a scan code:
    // 'A' matches 'a' at index 10 and gives 0x1E41.
    for (int i = 0; i < 26; ++i)
        if (c == letters[i] || c == letters[i] - 32)
            return static_cast<uint16_t>(letter_scans[i] << 8 | byte);
    // The top row's scan codes run on from 2, so the row index gives them: '@' is in row 1 and
    // becomes 0x0340.
    for (int i = 0; i < 12; ++i)
        if (c == rows[i][0] || c == rows[i][1]) return static_cast<uint16_t>((i + 2) << 8 | byte);
    for (const auto& other : others)
        for (const char* p = other.chars; *p; ++p)
            if (*p == c) return static_cast<uint16_t>(other.scan << 8 | byte);
    return byte;  // typed with Alt and the keypad: no scan code
}

void press_text(const std::string& text) {
    for (char c : text) state.batches.push_back({key_for(c)});
}

void set_enhanced_keyboard(bool enhanced) { state.enhanced = enhanced; }

int keys_left() {
    size_t left = state.buffer.size();
    for (const auto& batch : state.batches) left += batch.size();
    return static_cast<int>(left);
}
int keys_read() { return state.read; }
bool key_input_active() { return state.input_active; }
int key_input_begins() { return state.input_begins; }
bool last_read_enhanced() { return state.last_enhanced; }
const std::vector<KeyWait>& key_waits() { return state.waits; }

}  // namespace fake

namespace pc {

bool enhanced_keyboard() { return state.enhanced; }

uint16_t read_key(bool enhanced) {
    state.last_enhanced = enhanced;
    // Tested once, before the refill, so a batch of three keys records one wait, for its first
    // key.
    if (state.buffer.empty()) {
        fake::ScreenCursor cursor = fake::bios_cursor();
        state.waits.push_back({fake::cursor_hidden(), fake::cursor_start_line(), cursor.row,
                               cursor.column, state.input_active});
    }
    // A loop, since type_ahead accepts an empty list: such a batch leaves the buffer empty and the
    // next one is taken.
    while (state.buffer.empty()) {
        if (state.batches.empty()) {
            ADD_FAILURE() << "the program waits for a key after the last key of the script";
            return 0x0000;  // Ctrl-Break ends the program
        }
        for (uint16_t k : state.batches.front()) state.buffer.push_back(k);
        state.batches.pop_front();
    }
    uint16_t key = state.buffer.front();
    state.buffer.pop_front();
    ++state.read;
    return key;
}

bool key_waiting(bool) { return !state.buffer.empty(); }

// Calls do not nest: a single end_key_input clears the flag however many begins came before, while
// the count keeps growing.
void begin_key_input() {
    state.input_active = true;
    ++state.input_begins;
}

void end_key_input() { state.input_active = false; }

}  // namespace pc
