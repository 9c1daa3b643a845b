// The line editor on its own: the key table and the editing operations, key by key.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "services/line_editor.h"
#include "support/fake_keys.h"

namespace {

namespace key = fake::key;

// Turns typed text into key codes in order, one code for each character, so a test can write
// text_keys("ab") where a user would press two keys. The result is a plain key list and can be
// joined with control keys through the operator below.
std::vector<uint16_t> text_keys(const std::string& text) {
    std::vector<uint16_t> keys;
    for (char c : text) keys.push_back(fake::key_for(c));
    return keys;
}

// Joins key lists so a case reads in typing order: text, then control keys, then more text. The
// left list is taken by value and extended, so neither operand of the caller changes. A braced
// list cannot be an operand of +, which is why the cases spell out std::vector<uint16_t>{...}.
std::vector<uint16_t> operator+(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// What is left after the last key of a sequence, copied out of the editor so that it outlives it.
// The bells are counted by edit() itself; the other fields come from the editor.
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
    // A new editor for each call, put in its starting state by start_line before the first key, so
    // no case sees the line or the insert mode of the one before.
    LineEditor editor;
    start_line(editor);
    int bells = 0;
    // The loop does not look at editor.done, so a key placed after Enter would still be applied.
    // Put Enter last in a key list.
    for (uint16_t k : keys) {
        KeyMeaning meaning = key_meaning(k, enhanced);
        // A key can ring for two reasons: the table gives it the bell, or the editor refuses the
        // edit, as with one more character on a full line. The || stops at the first reason, so a
        // bell key never reaches apply_edit here and one key counts as one bell at most.
        if (meaning.action == KeyAction::bell || !apply_edit(editor, meaning, key_character(k)))
            ++bells;
    }
    // The string is built from the pointer and the length, not up to a terminating zero, so it
    // holds exactly the bytes the editor counts as its line.
    return {std::string(reinterpret_cast<const char*>(editor.line), editor.length), editor.position,
            editor.insert_mode, bells, editor.done};
}

// ---- the key table, by what each key does ------------------------------------------

// What is left for read_keyboard_line to do after a key.
enum class Caller { nothing, bell, break_input, toggle_key_line };

// What one key does to the line "ab cde fg" with the cursor on the 'e', in overwrite
// mode; and what it does to insert mode, seen from both modes.
struct KeyEffect {
    // The line, position and accepted flag are taken from the run that starts in overwrite mode.
    // The last two fields have defaults, so an expected effect that only edits or moves can be
    // written with its first three values.
    std::string line;
    int position;
    InsertEffect insert;
    Caller caller = Caller::nothing;
    bool accepted = false;
};

// EXPECT_EQ needs this to compare whole effects. A field added to KeyEffect must be added here
// too, or a difference in it would pass unnoticed.
bool operator==(const KeyEffect& a, const KeyEffect& b) {
    return a.line == b.line && a.position == b.position && a.insert == b.insert &&
           a.caller == b.caller && a.accepted == b.accepted;
}

// GoogleTest finds this function by its name and argument type and uses it for failure messages.
// It has to stay in the namespace of KeyEffect; without it a mismatch would be shown as raw bytes.
void PrintTo(const KeyEffect& effect, std::ostream* os) {
    // Both arrays are indexed by the number of the enum value, so their order has to follow the
    // order of InsertEffect and of Caller. A value added to either enum needs its word here, or
    // the index runs past the end.
    const char* insert[] = {"kept", "ends", "toggled"};
    const char* caller[] = {"nothing", "bell", "break", "key line"};
    *os << "\"" << effect.line << "\" at " << effect.position << ", insert mode "
        << insert[int(effect.insert)] << ", caller: " << caller[int(effect.caller)]
        << (effect.accepted ? ", accepted" : "");
}

// Nine bytes in three words: 'c' is at 3, 'e' at 5, the second blank at 6, 'f' at 7. From the
// middle of the middle word the moves land on different positions: Home 0, word left 3, Left 4,
// Right 6, word right 7, End 9. A key bound to the wrong move therefore shows up in the position
// alone.
const std::string start_text = "ab cde fg";
constexpr uint8_t start_position = 5;

// The editor with start_text typed, the cursor on its 'e'.
LineEditor editor_at_start(bool insert_mode) {
    LineEditor editor;
    start_line(editor);
    // The text is typed before the position and mode are set, because typing moves the cursor. At
    // this point the line is empty, so the bytes are simply appended.
    type_bytes(editor, reinterpret_cast<const uint8_t*>(start_text.data()),
               static_cast<uint8_t>(start_text.size()));
    // Position and mode are set directly and not with keys: Left, for instance, would end insert
    // mode and spoil the state the test wants to start from.
    editor.position = start_position;
    editor.insert_mode = insert_mode;
    return editor;
}

// Insert mode after the key, from insert mode and from overwrite mode.
InsertEffect insert_effect(bool after_insert, bool after_overwrite) {
    // The overwrite run is looked at first. Ins gives off from insert mode and on from overwrite
    // mode, so testing after_insert first would report it as ends. Examples as (after_insert,
    // after_overwrite): Ins (false, true) is toggled, Left (false, false) is ends, a letter (true,
    // false) is kept.
    if (after_overwrite) return InsertEffect::toggled;
    return after_insert ? InsertEffect::kept : InsertEffect::ends;
}

// The key applied through the key table as read_keyboard_line applies it.
KeyEffect effect_of(uint16_t key, bool enhanced = true) {
    KeyMeaning meaning = key_meaning(key, enhanced);
    // Two editors are needed because one run cannot tell the insert effects apart: a letter and
    // Left both leave overwrite mode off, and only the run from insert mode shows that Left ends
    // it.
    LineEditor overwrite = editor_at_start(false);
    LineEditor insert = editor_at_start(true);
    bool applied = apply_edit(overwrite, meaning, key_character(key));
    // This run serves only to see the insert mode afterwards. Its return value and its line are
    // not used, since inserting a letter gives a different line from typing over the 'e'.
    apply_edit(insert, meaning, key_character(key));
    // The caller field starts as nothing through its default and is filled in below. Unlike
    // edit(), this function passes bell keys to apply_edit as well, so the table also checks that
    // they leave the line, position and insert mode alone.
    KeyEffect effect{std::string(reinterpret_cast<const char*>(overwrite.line), overwrite.length),
                     overwrite.position, insert_effect(insert.insert_mode, overwrite.insert_mode)};
    effect.accepted = overwrite.done;
    // The three tests are ordered: a later one overwrites an earlier one. A break or key line key
    // is thus reported as such whatever apply_edit returned for it.
    if (meaning.action == KeyAction::bell || !applied) effect.caller = Caller::bell;
    if (meaning.action == KeyAction::break_input) effect.caller = Caller::break_input;
    if (meaning.action == KeyAction::toggle_key_line) effect.caller = Caller::toggle_key_line;
    return effect;
}

// The byte typed over the 'e'.
KeyEffect typed(char byte) {
    // The 'e' at position 5 is replaced and the cursor moves on to 6, with the length still 9:
    // typed('a') is "ab cda fg". Insert mode is kept, as for any typed character.
    return {"ab cd" + std::string(1, byte) + " fg", 6, InsertEffect::kept};
}

TEST(KeyTable, EveryKeyOfTheTableDoesItsEditAndItsInsertEffect) {
    using I = InsertEffect;
    // Accepting leaves the line whole and the cursor on the 'e'; it does not cut the line at the
    // cursor or move to the end.
    const KeyEffect accepted = {start_text, 5, I::ends, Caller::nothing, true};
    // The 'd' at position 4 goes and the cursor moves back with it, whereas deleted_here removes
    // the 'e' under the cursor and stays at 5.
    const KeyEffect deleted_back = {"ab ce fg", 4, I::kept};
    const KeyEffect deleted_here = {"ab cd fg", 5, I::kept};
    const KeyEffect moved_left = {start_text, 4, I::ends};
    const KeyEffect moved_right = {start_text, 6, I::ends};
    const KeyEffect moved_home = {start_text, 0, I::ends};
    const KeyEffect moved_end = {start_text, 9, I::ends};
    const KeyEffect moved_word_left = {start_text, 3, I::ends};   // to the 'c'
    const KeyEffect moved_word_right = {start_text, 7, I::ends};  // to the 'f'
    const KeyEffect deleted_to_end = {"ab cd", 5, I::ends};
    const KeyEffect cleared = {"", 0, I::ends};
    // From position 5 the next tab stop is 8, so three blanks replace the 'e', the blank and the
    // 'f', and the 'g' at 8 remains.
    const KeyEffect tabbed = {"ab cd   g", 8, I::kept};  // blanks up to 8
    const KeyEffect insert_toggled = {start_text, 5, I::toggled};
    const KeyEffect key_line_toggled = {start_text, 5, I::kept, Caller::toggle_key_line};
    const KeyEffect insert_ended = {start_text, 5, I::ends};
    // Differs from bell only in the caller field: both leave the editor as it was, but one key is
    // silently ignored and the other is answered with a bell. It differs from insert_ended only in
    // the insert effect.
    const KeyEffect unchanged = {start_text, 5, I::kept};
    const KeyEffect bell = {start_text, 5, I::kept, Caller::bell};
    const KeyEffect broken = {start_text, 5, I::kept, Caller::break_input};
    struct Case {
        const char* name;
        uint16_t key;
        KeyEffect effect;
    };
    // In these codes the low byte is the character, if there is one: 0x1E61 types 0x61, an 'a'.
    // The low byte alone does not settle the meaning: 0x48E0 and 0x73E0 are grey keys that ring or
    // move, while 0x00E0, with the same low byte but a high byte of 0, is ignored. New keys belong
    // here with the effect they share.
    const Case cases[] = {
        {"a letter", 0x1E61, typed('a')},
        {"a blank", 0x3920, typed(' ')},
        {"byte 255 typed with Alt and the keypad", 0x00FF, typed('\xFF')},
        {"byte 127, Ctrl-Backspace", 0x0E7F, typed('\x7F')},
        {"Ctrl-A typed as its glyph", key::ctrl('A'), typed('\x01')},
        {"Ctrl-D", key::ctrl('D'), typed('\x04')},
        {"Ctrl-O", key::ctrl('O'), typed('\x0F')},
        {"Ctrl-P", key::ctrl('P'), typed('\x10')},
        {"Ctrl-Q", key::ctrl('Q'), typed('\x11')},
        {"Ctrl-S", key::ctrl('S'), typed('\x13')},
        {"Ctrl-V", key::ctrl('V'), typed('\x16')},
        {"Ctrl-W", key::ctrl('W'), typed('\x17')},
        {"Ctrl-X", key::ctrl('X'), typed('\x18')},
        {"Ctrl-Y", key::ctrl('Y'), typed('\x19')},
        {"Ctrl-Z", key::ctrl('Z'), typed('\x1A')},
        {"Enter", key::enter, accepted},
        {"Ctrl-M", key::ctrl('M'), accepted},
        {"keypad Enter of the enhanced keyboard", 0xE00D, accepted},
        {"Backspace", key::backspace, deleted_back},
        {"Ctrl-H", key::ctrl('H'), deleted_back},
        {"Del", key::del, deleted_here},
        {"Left", key::left, moved_left},
        {"Ctrl-]", key::ctrl_right_bracket, moved_left},
        {"Right", key::right, moved_right},
        {"Ctrl-\\", key::ctrl_backslash, moved_right},
        {"Home", key::home, moved_home},
        {"Ctrl-K", key::ctrl('K'), moved_home},
        {"End", key::end, moved_end},
        {"Ctrl-N", key::ctrl('N'), moved_end},
        {"Ctrl-Left", key::ctrl_left, moved_word_left},
        {"Ctrl-B", key::ctrl('B'), moved_word_left},
        {"Ctrl-Right", key::ctrl_right, moved_word_right},
        {"Ctrl-F", key::ctrl('F'), moved_word_right},
        {"Ctrl-End", key::ctrl_end, deleted_to_end},
        {"Ctrl-E", key::ctrl('E'), deleted_to_end},
        {"Esc", key::esc, cleared},
        {"Ctrl-U", key::ctrl('U'), cleared},
        {"Tab", key::tab, tabbed},
        {"Ctrl-I", key::ctrl('I'), tabbed},
        {"Ins", key::ins, insert_toggled},
        {"Ctrl-R", key::ctrl('R'), insert_toggled},
        {"Ctrl-T", key::ctrl('T'), key_line_toggled},
        {"Ctrl-J", key::ctrl('J'), insert_ended},
        {"Ctrl-Enter gives line feed too", 0x1C0A, insert_ended},
        {"Ctrl-C", key::ctrl('C'), broken},
        {"Ctrl-Break", key::ctrl_break, broken},
        {"F1", key::f1, unchanged},
        {"F10", key::f10, unchanged},
        {"F11", key::f11, unchanged},
        {"F12", key::f12, unchanged},
        {"Up", key::up, bell},
        {"Down", key::down, bell},
        {"Ctrl-Home", key::ctrl_home, bell},
        {"Ctrl-PgDn", key::ctrl_page_down, bell},
        {"Ctrl-G", key::ctrl('G'), bell},
        {"Ctrl-L", key::ctrl('L'), bell},
        {"Ctrl-^", key::ctrl_caret, bell},
        {"Ctrl-_", key::ctrl_underscore, bell},
        {"Alt-A", key::alt_a, bell},
        {"Alt-Q", 0x1000, bell},
        {"Alt-M", 0x3200, bell},
        {"Shift-F1", key::shift_f1, bell},
        {"Ctrl-F10", 0x6700, bell},
        {"Alt-F10", 0x7100, bell},
        {"Shift-F11", 0x8700, bell},
        {"Alt-F12", 0x8C00, bell},
        {"Shift-Tab", key::shift_tab, bell},
        {"PgUp", key::page_up, bell},
        {"PgDn", key::page_down, bell},
        {"Ctrl-PgUp", key::ctrl_page_up, bell},
        {"Ctrl-PrtSc", 0x7200, bell},
        {"Ctrl-2, the key that gives code 0", key::ctrl_2, bell},
        {"Alt-1", key::alt_1, bell},
        {"Alt-0", 0x8100, bell},
        {"Alt-minus", 0x8200, bell},
        {"Alt-equals", 0x8300, bell},
        {"grey Left", key::grey_left, moved_left},
        {"grey Right", key::grey_right, moved_right},
        {"grey Home", key::grey_home, moved_home},
        {"grey End", key::grey_end, moved_end},
        {"grey Ins", key::grey_ins, insert_toggled},
        {"grey Del", key::grey_del, deleted_here},
        {"grey Ctrl-Left", 0x73E0, moved_word_left},
        {"grey Up", 0x48E0, bell},
        {"224 typed with Alt and the keypad", 0x00E0, unchanged},
        {"240 typed with Alt and the keypad", 0x00F0, unchanged},
        {"keypad 5 without Num Lock", 0x4C00, unchanged},
        {"Alt-Backspace", 0x0E00, unchanged},
        {"Ctrl-Up of the enhanced keyboard", 0x8D00, unchanged},
        {"Alt-Home of the enhanced keyboard", 0x9700, unchanged},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run lists each wrong key, identified
    // by its name. The enhanced functions are on, as that is the default of effect_of.
    for (const Case& c : cases) EXPECT_EQ(effect_of(c.key), c.effect) << c.name;
}

// The same two codes have two meanings, chosen by the second argument of key_meaning. Only the
// action is compared, since the question is whether the key is a character at all.
TEST(KeyTable, WithTheStandardFunctions224And240AreCharacters) {
    EXPECT_EQ(key_meaning(0x00E0, false).action, KeyAction::type);
    EXPECT_EQ(key_meaning(0x00F0, false).action, KeyAction::type);
    EXPECT_EQ(key_meaning(0x00E0, true).action, KeyAction::ignore);
    EXPECT_EQ(key_meaning(0x00F0, true).action, KeyAction::ignore);
}

TEST(KeyTable, WordsAreLettersAndDigitsOnly) {
    std::string word_bytes;
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never
    // end.
    for (int b = 0; b < 256; ++b)
        if (is_word_byte(static_cast<uint8_t>(b))) word_bytes += static_cast<char>(b);
    // The bytes were collected in ascending order, so this single comparison covers all 256
    // values: a missing letter fails it, and so does an extra byte such as the underscore or one
    // above 127.
    EXPECT_EQ(word_bytes, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
}

// ---- editing, key by key ------------------------------------------------------------

TEST(LineEditorTest, KeySequencesLeaveTheLineAndPosition) {
    // Each case starts from an empty line in overwrite mode. The expected position also shows
    // where the next character would go, and the bell count shows that an edit with nothing to do,
    // such as Left at position 0, is not treated as refused.
    struct Case {
        const char* name;
        std::vector<uint16_t> keys;
        std::string line;
        int position;
        int bells;
    };
    // Three cases traced. Ctrl-Left on "ab  cd  " starts at 8, passes the blanks at 7 and 6, then
    // 'd' and 'c', and stops at 4. Home, x, Tab on "abcdefghij" writes 7 blanks from 1 to 7 and
    // leaves "ij". Right at the end of "ab" types a blank, giving "ab " and 3. The literal
    // "ab\x84" is kept apart from "cd" because c and d are hex digits and would be read as part of
    // the escape.
    const Case cases[] = {
        {"Left, Left, Backspace on a two-byte line deletes the first byte",
         text_keys("ab") + std::vector<uint16_t>{key::left, key::left, key::backspace}, "b", 0, 0},
        {"Backspace deletes the byte before the cursor",
         text_keys("abc") + std::vector<uint16_t>{key::left, key::backspace}, "ac", 1, 0},
        {"Backspace on an empty line does nothing", {key::backspace}, "", 0, 0},
        {"Right at the end types a blank", text_keys("ab") + std::vector<uint16_t>{key::right},
         "ab ", 3, 0},
        {"Right inside the line moves only",
         text_keys("ab") + std::vector<uint16_t>{key::home, key::right}, "ab", 1, 0},
        {"Left at position 0 does nothing", {key::left}, "", 0, 0},
        {"blanks at both ends are kept", text_keys(" N "), " N ", 3, 0},
        {"Esc clears the line", text_keys("abc") + std::vector<uint16_t>{key::esc}, "", 0, 0},
        {"Ctrl-U clears the line", text_keys("abc") + std::vector<uint16_t>{key::ctrl('U')}, "", 0,
         0},
        {"without Ins a character at position 0 replaces the first byte",
         text_keys("ab") + std::vector<uint16_t>{key::home} + text_keys("x"), "xb", 1, 0},
        {"after Ins a character at position 0 is inserted",
         text_keys("ab") + std::vector<uint16_t>{key::home, key::ins} + text_keys("x"), "xab", 1,
         0},
        {"Ctrl-R switches to insert mode like Ins",
         text_keys("ab") + std::vector<uint16_t>{key::home, key::ctrl('R')} + text_keys("x"), "xab",
         1, 0},
        {"Ins twice is overwrite again",
         text_keys("ab") + std::vector<uint16_t>{key::home, key::ins, key::ins} + text_keys("x"),
         "xb", 1, 0},
        {"Left ends insert mode",
         text_keys("ab") + std::vector<uint16_t>{key::ins, key::left} + text_keys("x"), "ax", 2, 0},
        {"Ctrl-J does nothing but ends insert mode",
         text_keys("ab") + std::vector<uint16_t>{key::home, key::ins, key::ctrl('J')} +
             text_keys("x"),
         "xb", 1, 0},
        {"Backspace keeps insert mode",
         text_keys("ab") + std::vector<uint16_t>{key::home, key::ins} + text_keys("x") +
             std::vector<uint16_t>{key::backspace} + text_keys("y"),
         "yab", 1, 0},
        {"Del deletes the byte at the cursor",
         text_keys("abc") + std::vector<uint16_t>{key::home, key::del}, "bc", 0, 0},
        {"Del at the end does nothing", text_keys("abc") + std::vector<uint16_t>{key::del}, "abc",
         3, 0},
        {"Home and End", text_keys("abc") + std::vector<uint16_t>{key::home}, "abc", 0, 0},
        {"End after Home", text_keys("abc") + std::vector<uint16_t>{key::home, key::end}, "abc", 3,
         0},
        {"Ctrl-K and Ctrl-N",
         text_keys("abc") + std::vector<uint16_t>{key::ctrl('K'), key::right, key::ctrl('N')},
         "abc", 3, 0},
        {"Ctrl-] and Ctrl-\\ move like Left and Right",
         text_keys("abc") + std::vector<uint16_t>{key::ctrl_right_bracket, key::ctrl_right_bracket,
                                                  key::ctrl_backslash},
         "abc", 2, 0},
        {"Ctrl-Left goes to the first byte of the word before",
         text_keys("ab cd") + std::vector<uint16_t>{key::ctrl_left}, "ab cd", 3, 0},
        {"Ctrl-Left from inside a word goes to its start",
         text_keys("abc") + std::vector<uint16_t>{key::left, key::ctrl_left}, "abc", 0, 0},
        {"Ctrl-Left passes the separators first",
         text_keys("ab  cd  ") + std::vector<uint16_t>{key::ctrl_left}, "ab  cd  ", 4, 0},
        {"Ctrl-Left twice",
         text_keys("ab cd") + std::vector<uint16_t>{key::ctrl_left, key::ctrl_left}, "ab cd", 0, 0},
        {"Ctrl-B is Ctrl-Left", text_keys("ab, cd") + std::vector<uint16_t>{key::ctrl('B')},
         "ab, cd", 4, 0},
        {"bytes 128 to 255 separate words",
         text_keys("ab") + std::vector<uint16_t>{0x0084} + text_keys("cd") +
             std::vector<uint16_t>{key::ctrl_left},
         "ab\x84"
         "cd",
         3, 0},
        {"Ctrl-Right goes to the first byte of the next word",
         text_keys("ab cd") + std::vector<uint16_t>{key::home, key::ctrl_right}, "ab cd", 3, 0},
        {"Ctrl-Right in the last word goes to the end",
         text_keys("ab cd") + std::vector<uint16_t>{key::home, key::ctrl_right, key::ctrl_right},
         "ab cd", 5, 0},
        {"Ctrl-F is Ctrl-Right; separators after the word are passed too",
         text_keys("ab -- cd") + std::vector<uint16_t>{key::home, key::ctrl('F')}, "ab -- cd", 6,
         0},
        {"Tab types blanks up to position 8", text_keys("a") + std::vector<uint16_t>{key::tab},
         "a       ", 8, 0},
        {"Tab at a tab stop types 8 blanks",
         text_keys("abcdefgh") + std::vector<uint16_t>{key::tab}, "abcdefgh        ", 16, 0},
        {"Ctrl-I is Tab", std::vector<uint16_t>{key::ctrl('I')} + text_keys("x"), "        x", 9,
         0},
        {"Tab in overwrite mode writes over bytes",
         text_keys("abcdefghij") + std::vector<uint16_t>{key::home} + text_keys("x") +
             std::vector<uint16_t>{key::tab},
         "x       ij", 8, 0},
        {"Ctrl-E deletes from the cursor to the end",
         text_keys("abcd") + std::vector<uint16_t>{key::left, key::left, key::ctrl('E')}, "ab", 2,
         0},
        {"Ctrl-End deletes from the cursor to the end",
         text_keys("abcd") + std::vector<uint16_t>{key::home, key::ctrl_end}, "", 0, 0},
        {"Ctrl-A types its glyph", text_keys("a") + std::vector<uint16_t>{key::ctrl('A')}, "a\x01",
         2, 0},
        {"grey keys act like their keypad twins",
         text_keys("abc") +
             std::vector<uint16_t>{key::grey_home, key::grey_del, key::grey_end, key::grey_left},
         "bc", 1, 0},
        {"F1 and F12 do nothing", text_keys("a") + std::vector<uint16_t>{key::f1, key::f12}, "a", 1,
         0},
        {"Up, Down, PgUp and Alt-A ring the bell",
         text_keys("a") + std::vector<uint16_t>{key::up, key::down, key::page_up, key::alt_a}, "a",
         1, 4},
        {"Alt-keypad 224 is ignored with the enhanced functions",
         text_keys("a") + std::vector<uint16_t>{0x00E0}, "a", 1, 0},
    };
    // The keys run once for each case and the line, position and bells are checked separately, so
    // a failure tells which of them is wrong.
    for (const Case& c : cases) {
        Edited result = edit(c.keys);
        EXPECT_EQ(result.line, c.line) << c.name;
        EXPECT_EQ(result.position, c.position) << c.name;
        EXPECT_EQ(result.bells, c.bells) << c.name;
    }
}

// The two Lefts take the cursor from 3 to 1, so a line cut at the cursor would come out as "a".
TEST(LineEditorTest, EnterAcceptsTheWholeLineWhereverTheCursorIs) {
    Edited result =
        edit(text_keys("abc") + std::vector<uint16_t>{key::left, key::left, key::enter});
    EXPECT_TRUE(result.done);
    EXPECT_EQ(result.line, "abc");
    EXPECT_EQ(result.position, 1);
}

// Ins has turned insert mode on before Enter, so finding it off can only be the work of Enter.
TEST(LineEditorTest, EnterEndsInsertMode) {
    Edited result = edit({key::ins, key::enter});
    EXPECT_FALSE(result.insert_mode);
}

// With insert mode on throughout, "ab" becomes "a" after Backspace, Tab adds 7 blanks up to
// position 8, and Del at the end finds nothing to delete. None of these keys ends the mode,
// whereas the cursor moves do.
TEST(LineEditorTest, InsertModeStartsOffAndInsIsKeptByTyping) {
    EXPECT_FALSE(edit({}).insert_mode);
    EXPECT_TRUE(edit(std::vector<uint16_t>{key::ins} + text_keys("ab") +
                     std::vector<uint16_t>{key::backspace, key::tab, key::del})
                    .insert_mode);
}

// A line holds at most 255 bytes. The 'y' is refused with one bell and the line stays as it was.
TEST(LineEditorTest, The256thByteRingsAndBackspaceStillWorks) {
    std::vector<uint16_t> keys = text_keys(std::string(255, 'x')) + text_keys("y");
    Edited full = edit(keys);
    EXPECT_EQ(full.line, std::string(255, 'x'));
    EXPECT_EQ(full.bells, 1);
    // Backspace brings the line down to 254 bytes, so the 'z' fits again. The count of 1 is still
    // the bell of the 'y'; neither of the two new keys adds one.
    Edited after = edit(keys + std::vector<uint16_t>{key::backspace} + text_keys("z"));
    EXPECT_EQ(after.line, std::string(254, 'x') + "z");
    EXPECT_EQ(after.bells, 1);
}

// What counts is the length the line would have after the edit, not the number of bytes typed:
// overwriting inside a full line is accepted, inserting or appending is not.
TEST(LineEditorTest, InOverwriteModeOnlyAppendedBytesCountAgainstTheLimit) {
    struct Case {
        const char* name;
        std::vector<uint16_t> keys;  // after a full line of 255 'x'
        std::string tail;            // the line's last bytes
        int bells;
    };
    // Home and Tab write over positions 0 to 7, so the length stays 255. Left and Tab start at
    // 254, where the next stop is 256: the first blank would fit over the last 'x' but the second
    // would be byte 256, so the whole Tab is refused and the 'x' remains.
    const Case cases[] = {
        {"overwrite at position 0 replaces", {key::home, fake::key_for('a')}, "", 0},
        {"insert at position 0 is refused", {key::home, key::ins, fake::key_for('a')}, "", 1},
        {"Right at the end would type a 256th blank", {key::right}, "x", 1},
        {"Tab at position 0 overwrites 8 bytes", {key::home, key::tab}, "", 0},
        {"Tab near the end would run past 255", {key::left, key::tab}, "x", 1},
    };
    for (const Case& c : cases) {
        // The 255 filler bytes fit exactly and ring no bell, so the bells counted are those of the
        // case's own keys.
        Edited result = edit(text_keys(std::string(255, 'x')) + c.keys);
        EXPECT_EQ(result.line.size(), 255u) << c.name;
        EXPECT_EQ(result.bells, c.bells) << c.name;
        // An empty tail means the last byte is not checked. The test is also needed because back()
        // on an empty string is undefined.
        if (!c.tail.empty()) {
            EXPECT_EQ(result.line.back(), c.tail.back()) << c.name;
        }
    }
}

// Calls type_bytes directly, since a typed character is a single byte and would not show whether a
// larger group is written in part when only some of it fits.
TEST(LineEditorTest, AGroupThatDoesNotFitChangesNothing) {
    LineEditor editor;
    start_line(editor);
    const uint8_t many[16] = {'0', '1', '2', '3', '4', '5', '6', '7',
                              '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    // Fifteen groups of 16 make 240 bytes and leave room for 15 more. ASSERT stops the test here
    // if that fails, because the checks below depend on this length.
    for (int i = 0; i < 15; ++i) ASSERT_TRUE(type_bytes(editor, many, 16));
    ASSERT_EQ(editor.length, 240);
    // 240 + 16 is 256, one too many. Length and position must both still be 240 afterwards; an
    // editor that wrote the 15 bytes that fit would leave 255.
    EXPECT_FALSE(type_bytes(editor, many, 16));
    EXPECT_EQ(editor.length, 240);
    EXPECT_EQ(editor.position, 240);
    // The count decides how much of the array is typed: 15 of its 16 bytes bring the line to
    // exactly 255, which is still allowed.
    EXPECT_TRUE(type_bytes(editor, many, 15));
    EXPECT_EQ(editor.length, 255);
    // From position 0 in overwrite mode the group of 16 refused before is accepted, as it replaces
    // bytes 0 to 15 and the length does not grow.
    editor.position = 0;
    EXPECT_TRUE(type_bytes(editor, many, 16)) << "overwriting within the line";
    editor.insert_mode = true;
    EXPECT_FALSE(type_bytes(editor, many, 1));
}

}  // namespace
