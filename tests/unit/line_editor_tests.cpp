// The line editor on its own: the key table and the editing operations, key by key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/line_editor.h"
#include "support/fake_keys.h"

namespace {

namespace key = fake::key;

std::vector<uint16_t> text_keys(const std::string& text) {
    std::vector<uint16_t> keys;
    for (char c : text) keys.push_back(fake::key_for(c));
    return keys;
}

std::vector<uint16_t> operator+(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Edited {
    std::string line;
    int position;
    bool insert_mode;
    int bells;
    bool done;
};

// The keys one by one through the key table and the editor, as read_keyboard_line
// applies keys that arrive one at a time.
Edited edit(const std::vector<uint16_t>& keys, bool enhanced = true) {
    LineEditor editor;
    start_line(editor);
    int bells = 0;
    for (uint16_t k : keys) {
        KeyMeaning meaning = key_meaning(k, enhanced);
        if (meaning.action == KeyAction::bell || !apply_edit(editor, meaning, key_character(k)))
            ++bells;
    }
    return {std::string(reinterpret_cast<const char*>(editor.line), editor.length),
            editor.position, editor.insert_mode, bells, editor.done};
}

// ---- the key table ------------------------------------------------------------------

TEST(KeyTable, MapsEveryKeyOfTheTableToItsActionAndInsertEffect) {
    struct Case {
        const char* name;
        uint16_t key;
        KeyAction action;
        InsertEffect insert;
    };
    using A = KeyAction;
    using I = InsertEffect;
    const Case cases[] = {
        {"a letter", 0x1E61, A::type, I::kept},
        {"a blank", 0x3920, A::type, I::kept},
        {"byte 255 typed with Alt and the keypad", 0x00FF, A::type, I::kept},
        {"byte 127, Ctrl-Backspace", 0x0E7F, A::type, I::kept},
        {"Ctrl-A typed as its glyph", key::ctrl('A'), A::type, I::kept},
        {"Ctrl-D", key::ctrl('D'), A::type, I::kept},
        {"Ctrl-O", key::ctrl('O'), A::type, I::kept},
        {"Ctrl-P", key::ctrl('P'), A::type, I::kept},
        {"Ctrl-Q", key::ctrl('Q'), A::type, I::kept},
        {"Ctrl-S", key::ctrl('S'), A::type, I::kept},
        {"Ctrl-V", key::ctrl('V'), A::type, I::kept},
        {"Ctrl-W", key::ctrl('W'), A::type, I::kept},
        {"Ctrl-X", key::ctrl('X'), A::type, I::kept},
        {"Ctrl-Y", key::ctrl('Y'), A::type, I::kept},
        {"Ctrl-Z", key::ctrl('Z'), A::type, I::kept},
        {"Enter", key::enter, A::accept, I::ends},
        {"Ctrl-M", key::ctrl('M'), A::accept, I::ends},
        {"keypad Enter of the enhanced keyboard", 0xE00D, A::accept, I::ends},
        {"Backspace", key::backspace, A::backspace, I::kept},
        {"Ctrl-H", key::ctrl('H'), A::backspace, I::kept},
        {"Del", key::del, A::delete_here, I::kept},
        {"Left", key::left, A::left, I::ends},
        {"Ctrl-]", key::ctrl_right_bracket, A::left, I::ends},
        {"Right", key::right, A::right, I::ends},
        {"Ctrl-\\", key::ctrl_backslash, A::right, I::ends},
        {"Home", key::home, A::home, I::ends},
        {"Ctrl-K", key::ctrl('K'), A::home, I::ends},
        {"End", key::end, A::end, I::ends},
        {"Ctrl-N", key::ctrl('N'), A::end, I::ends},
        {"Ctrl-Left", key::ctrl_left, A::word_left, I::ends},
        {"Ctrl-B", key::ctrl('B'), A::word_left, I::ends},
        {"Ctrl-Right", key::ctrl_right, A::word_right, I::ends},
        {"Ctrl-F", key::ctrl('F'), A::word_right, I::ends},
        {"Ctrl-End", key::ctrl_end, A::delete_to_end, I::ends},
        {"Ctrl-E", key::ctrl('E'), A::delete_to_end, I::ends},
        {"Esc", key::esc, A::clear_line, I::ends},
        {"Ctrl-U", key::ctrl('U'), A::clear_line, I::ends},
        {"Tab", key::tab, A::tab, I::kept},
        {"Ctrl-I", key::ctrl('I'), A::tab, I::kept},
        {"Ins", key::ins, A::toggle_insert, I::toggled},
        {"Ctrl-R", key::ctrl('R'), A::toggle_insert, I::toggled},
        {"Ctrl-T", key::ctrl('T'), A::toggle_key_line, I::kept},
        {"Ctrl-J", key::ctrl('J'), A::nothing, I::ends},
        {"Ctrl-Enter gives line feed too", 0x1C0A, A::nothing, I::ends},
        {"Ctrl-C", key::ctrl('C'), A::break_input, I::kept},
        {"Ctrl-Break", key::ctrl_break, A::break_input, I::kept},
        {"F1", key::f1, A::nothing, I::kept},
        {"F10", key::f10, A::nothing, I::kept},
        {"F11", key::f11, A::nothing, I::kept},
        {"F12", key::f12, A::nothing, I::kept},
        {"Up", key::up, A::bell, I::kept},
        {"Down", key::down, A::bell, I::kept},
        {"Ctrl-Home", key::ctrl_home, A::bell, I::kept},
        {"Ctrl-PgDn", key::ctrl_page_down, A::bell, I::kept},
        {"Ctrl-G", key::ctrl('G'), A::bell, I::kept},
        {"Ctrl-L", key::ctrl('L'), A::bell, I::kept},
        {"Ctrl-^", key::ctrl_caret, A::bell, I::kept},
        {"Ctrl-_", key::ctrl_underscore, A::bell, I::kept},
        {"Alt-A", key::alt_a, A::bell, I::kept},
        {"Alt-Q", 0x1000, A::bell, I::kept},
        {"Alt-M", 0x3200, A::bell, I::kept},
        {"Shift-F1", key::shift_f1, A::bell, I::kept},
        {"Ctrl-F10", 0x6700, A::bell, I::kept},
        {"Alt-F10", 0x7100, A::bell, I::kept},
        {"Shift-F11", 0x8700, A::bell, I::kept},
        {"Alt-F12", 0x8C00, A::bell, I::kept},
        {"Shift-Tab", key::shift_tab, A::bell, I::kept},
        {"PgUp", key::page_up, A::bell, I::kept},
        {"PgDn", key::page_down, A::bell, I::kept},
        {"Ctrl-PgUp", key::ctrl_page_up, A::bell, I::kept},
        {"Ctrl-PrtSc", 0x7200, A::bell, I::kept},
        {"Ctrl-2, the key that gives code 0", key::ctrl_2, A::bell, I::kept},
        {"Alt-1", key::alt_1, A::bell, I::kept},
        {"Alt-0", 0x8100, A::bell, I::kept},
        {"Alt-minus", 0x8200, A::bell, I::kept},
        {"Alt-equals", 0x8300, A::bell, I::kept},
        {"grey Left", key::grey_left, A::left, I::ends},
        {"grey Right", key::grey_right, A::right, I::ends},
        {"grey Home", key::grey_home, A::home, I::ends},
        {"grey End", key::grey_end, A::end, I::ends},
        {"grey Ins", key::grey_ins, A::toggle_insert, I::toggled},
        {"grey Del", key::grey_del, A::delete_here, I::kept},
        {"grey Ctrl-Left", 0x73E0, A::word_left, I::ends},
        {"grey Up", 0x48E0, A::bell, I::kept},
        {"224 typed with Alt and the keypad", 0x00E0, A::ignore, I::kept},
        {"240 typed with Alt and the keypad", 0x00F0, A::ignore, I::kept},
        {"keypad 5 without Num Lock", 0x4C00, A::ignore, I::kept},
        {"Alt-Backspace", 0x0E00, A::ignore, I::kept},
        {"Ctrl-Up of the enhanced keyboard", 0x8D00, A::ignore, I::kept},
        {"Alt-Home of the enhanced keyboard", 0x9700, A::ignore, I::kept},
    };
    for (const Case& c : cases) {
        KeyMeaning meaning = key_meaning(c.key, true);
        EXPECT_EQ(meaning.action, c.action) << c.name;
        EXPECT_EQ(meaning.insert, c.insert) << c.name;
    }
}

TEST(KeyTable, WithTheStandardFunctions224And240AreCharacters) {
    EXPECT_EQ(key_meaning(0x00E0, false).action, KeyAction::type);
    EXPECT_EQ(key_meaning(0x00F0, false).action, KeyAction::type);
    EXPECT_EQ(key_meaning(0x00E0, true).action, KeyAction::ignore);
    EXPECT_EQ(key_meaning(0x00F0, true).action, KeyAction::ignore);
}

TEST(KeyTable, WordsAreLettersAndDigitsOnly) {
    std::string word_bytes;
    for (int b = 0; b < 256; ++b)
        if (is_word_byte(static_cast<uint8_t>(b))) word_bytes += static_cast<char>(b);
    EXPECT_EQ(word_bytes, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
}

// ---- editing, key by key ------------------------------------------------------------

TEST(LineEditorTest, KeySequencesLeaveTheLineAndPosition) {
    struct Case {
        const char* name;
        std::vector<uint16_t> keys;
        std::string line;
        int position;
        int bells;
    };
    const Case cases[] = {
        {"Left, Left, Backspace on a two-byte line deletes the first byte",
         text_keys("ab") + std::vector<uint16_t>{key::left, key::left, key::backspace}, "b", 0, 0},
        {"Backspace deletes the byte before the cursor",
         text_keys("abc") + std::vector<uint16_t>{key::left, key::backspace}, "ac", 1, 0},
        {"Backspace on an empty line does nothing", {key::backspace}, "", 0, 0},
        {"Right at the end types a blank",
         text_keys("ab") + std::vector<uint16_t>{key::right}, "ab ", 3, 0},
        {"Right inside the line moves only",
         text_keys("ab") + std::vector<uint16_t>{key::home, key::right}, "ab", 1, 0},
        {"Left at position 0 does nothing", {key::left}, "", 0, 0},
        {"blanks at both ends are kept", text_keys(" N "), " N ", 3, 0},
        {"Esc clears the line", text_keys("abc") + std::vector<uint16_t>{key::esc}, "", 0, 0},
        {"Ctrl-U clears the line", text_keys("abc") + std::vector<uint16_t>{key::ctrl('U')}, "", 0, 0},
        {"without Ins a character at position 0 replaces the first byte",
         text_keys("ab") + std::vector<uint16_t>{key::home} + text_keys("x"), "xb", 1, 0},
        {"after Ins a character at position 0 is inserted",
         text_keys("ab") + std::vector<uint16_t>{key::home, key::ins} + text_keys("x"), "xab", 1, 0},
        {"Ctrl-R switches to insert mode like Ins",
         text_keys("ab") + std::vector<uint16_t>{key::home, key::ctrl('R')} + text_keys("x"), "xab", 1, 0},
        {"Ins twice is overwrite again",
         text_keys("ab") + std::vector<uint16_t>{key::home, key::ins, key::ins} + text_keys("x"), "xb", 1, 0},
        {"Left ends insert mode",
         text_keys("ab") + std::vector<uint16_t>{key::ins, key::left} + text_keys("x"), "ax", 2, 0},
        {"Ctrl-J does nothing but ends insert mode",
         text_keys("ab") + std::vector<uint16_t>{key::home, key::ins, key::ctrl('J')} + text_keys("x"), "xb", 1, 0},
        {"Backspace keeps insert mode",
         text_keys("ab") + std::vector<uint16_t>{key::home, key::ins} + text_keys("x") +
             std::vector<uint16_t>{key::backspace} + text_keys("y"), "yab", 1, 0},
        {"Del deletes the byte at the cursor",
         text_keys("abc") + std::vector<uint16_t>{key::home, key::del}, "bc", 0, 0},
        {"Del at the end does nothing", text_keys("abc") + std::vector<uint16_t>{key::del}, "abc", 3, 0},
        {"Home and End", text_keys("abc") + std::vector<uint16_t>{key::home}, "abc", 0, 0},
        {"End after Home", text_keys("abc") + std::vector<uint16_t>{key::home, key::end}, "abc", 3, 0},
        {"Ctrl-K and Ctrl-N", text_keys("abc") + std::vector<uint16_t>{key::ctrl('K'), key::right, key::ctrl('N')}, "abc", 3, 0},
        {"Ctrl-] and Ctrl-\\ move like Left and Right",
         text_keys("abc") + std::vector<uint16_t>{key::ctrl_right_bracket, key::ctrl_right_bracket, key::ctrl_backslash}, "abc", 2, 0},
        {"Ctrl-Left goes to the first byte of the word before",
         text_keys("ab cd") + std::vector<uint16_t>{key::ctrl_left}, "ab cd", 3, 0},
        {"Ctrl-Left from inside a word goes to its start",
         text_keys("abc") + std::vector<uint16_t>{key::left, key::ctrl_left}, "abc", 0, 0},
        {"Ctrl-Left passes the separators first",
         text_keys("ab  cd  ") + std::vector<uint16_t>{key::ctrl_left}, "ab  cd  ", 4, 0},
        {"Ctrl-Left twice", text_keys("ab cd") + std::vector<uint16_t>{key::ctrl_left, key::ctrl_left}, "ab cd", 0, 0},
        {"Ctrl-B is Ctrl-Left", text_keys("ab, cd") + std::vector<uint16_t>{key::ctrl('B')}, "ab, cd", 4, 0},
        {"bytes 128 to 255 separate words",
         text_keys("ab") + std::vector<uint16_t>{0x0084} + text_keys("cd") + std::vector<uint16_t>{key::ctrl_left},
         "ab\x84" "cd", 3, 0},
        {"Ctrl-Right goes to the first byte of the next word",
         text_keys("ab cd") + std::vector<uint16_t>{key::home, key::ctrl_right}, "ab cd", 3, 0},
        {"Ctrl-Right in the last word goes to the end",
         text_keys("ab cd") + std::vector<uint16_t>{key::home, key::ctrl_right, key::ctrl_right}, "ab cd", 5, 0},
        {"Ctrl-F is Ctrl-Right; separators after the word are passed too",
         text_keys("ab -- cd") + std::vector<uint16_t>{key::home, key::ctrl('F')}, "ab -- cd", 6, 0},
        {"Tab types blanks up to position 8", text_keys("a") + std::vector<uint16_t>{key::tab}, "a       ", 8, 0},
        {"Tab at a tab stop types 8 blanks",
         text_keys("abcdefgh") + std::vector<uint16_t>{key::tab}, "abcdefgh        ", 16, 0},
        {"Ctrl-I is Tab", std::vector<uint16_t>{key::ctrl('I')} + text_keys("x"), "        x", 9, 0},
        {"Tab in overwrite mode writes over bytes",
         text_keys("abcdefghij") + std::vector<uint16_t>{key::home} + text_keys("x") + std::vector<uint16_t>{key::tab},
         "x       ij", 8, 0},
        {"Ctrl-E deletes from the cursor to the end",
         text_keys("abcd") + std::vector<uint16_t>{key::left, key::left, key::ctrl('E')}, "ab", 2, 0},
        {"Ctrl-End deletes from the cursor to the end",
         text_keys("abcd") + std::vector<uint16_t>{key::home, key::ctrl_end}, "", 0, 0},
        {"Ctrl-A types its glyph", text_keys("a") + std::vector<uint16_t>{key::ctrl('A')}, "a\x01", 2, 0},
        {"grey keys act like their keypad twins",
         text_keys("abc") + std::vector<uint16_t>{key::grey_home, key::grey_del, key::grey_end, key::grey_left}, "bc", 1, 0},
        {"F1 and F12 do nothing", text_keys("a") + std::vector<uint16_t>{key::f1, key::f12}, "a", 1, 0},
        {"Up, Down, PgUp and Alt-A ring the bell",
         text_keys("a") + std::vector<uint16_t>{key::up, key::down, key::page_up, key::alt_a}, "a", 1, 4},
        {"Alt-keypad 224 is ignored with the enhanced functions",
         text_keys("a") + std::vector<uint16_t>{0x00E0}, "a", 1, 0},
    };
    for (const Case& c : cases) {
        Edited result = edit(c.keys);
        EXPECT_EQ(result.line, c.line) << c.name;
        EXPECT_EQ(result.position, c.position) << c.name;
        EXPECT_EQ(result.bells, c.bells) << c.name;
    }
}

TEST(LineEditorTest, EnterAcceptsTheWholeLineWhereverTheCursorIs) {
    Edited result = edit(text_keys("abc") + std::vector<uint16_t>{key::left, key::left, key::enter});
    EXPECT_TRUE(result.done);
    EXPECT_EQ(result.line, "abc");
    EXPECT_EQ(result.position, 1);
}

TEST(LineEditorTest, EnterEndsInsertMode) {
    Edited result = edit({key::ins, key::enter});
    EXPECT_FALSE(result.insert_mode);
}

TEST(LineEditorTest, InsertModeStartsOffAndInsIsKeptByTyping) {
    EXPECT_FALSE(edit({}).insert_mode);
    EXPECT_TRUE(edit(std::vector<uint16_t>{key::ins} + text_keys("ab") +
                     std::vector<uint16_t>{key::backspace, key::tab, key::del})
                    .insert_mode);
}

TEST(LineEditorTest, The256thByteRingsAndBackspaceStillWorks) {
    std::vector<uint16_t> keys = text_keys(std::string(255, 'x')) + text_keys("y");
    Edited full = edit(keys);
    EXPECT_EQ(full.line, std::string(255, 'x'));
    EXPECT_EQ(full.bells, 1);
    Edited after = edit(keys + std::vector<uint16_t>{key::backspace} + text_keys("z"));
    EXPECT_EQ(after.line, std::string(254, 'x') + "z");
    EXPECT_EQ(after.bells, 1);
}

TEST(LineEditorTest, InOverwriteModeOnlyAppendedBytesCountAgainstTheLimit) {
    struct Case {
        const char* name;
        std::vector<uint16_t> keys;   // after a full line of 255 'x'
        std::string tail;             // the line's last bytes
        int bells;
    };
    const Case cases[] = {
        {"overwrite at position 0 replaces", {key::home, fake::key_for('a')}, "", 0},
        {"insert at position 0 is refused", {key::home, key::ins, fake::key_for('a')}, "", 1},
        {"Right at the end would type a 256th blank", {key::right}, "x", 1},
        {"Tab at position 0 overwrites 8 bytes", {key::home, key::tab}, "", 0},
        {"Tab near the end would run past 255", {key::left, key::tab}, "x", 1},
    };
    for (const Case& c : cases) {
        Edited result = edit(text_keys(std::string(255, 'x')) + c.keys);
        EXPECT_EQ(result.line.size(), 255u) << c.name;
        EXPECT_EQ(result.bells, c.bells) << c.name;
        if (!c.tail.empty()) {
            EXPECT_EQ(result.line.back(), c.tail.back()) << c.name;
        }
    }
}

TEST(LineEditorTest, AGroupThatDoesNotFitChangesNothing) {
    LineEditor editor;
    start_line(editor);
    const uint8_t many[16] = {'0', '1', '2', '3', '4', '5', '6', '7',
                              '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    for (int i = 0; i < 15; ++i) ASSERT_TRUE(type_bytes(editor, many, 16));
    ASSERT_EQ(editor.length, 240);
    EXPECT_FALSE(type_bytes(editor, many, 16));
    EXPECT_EQ(editor.length, 240);
    EXPECT_EQ(editor.position, 240);
    EXPECT_TRUE(type_bytes(editor, many, 15));
    EXPECT_EQ(editor.length, 255);
    editor.position = 0;
    EXPECT_TRUE(type_bytes(editor, many, 16)) << "overwriting within the line";
    editor.insert_mode = true;
    EXPECT_FALSE(type_bytes(editor, many, 1));
}

}  // namespace
