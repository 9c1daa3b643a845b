// read_keyboard_line on the scripted machine: keys from the fake keyboard BIOS, the line
// on the in-memory screen, the bell on standard output, break, redirected input.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "services/byte_string.h"
#include "services/channels.h"
#include "services/console.h"
#include "services/keyboard.h"
#include "services/program_frame.h"
#include "support/bytes.h"
#include "support/fake_keys.h"
#include "support/fake_screen.h"
#include "support/fake_system.h"

namespace {

namespace key = fake::key;

// 47 characters long. Printed from column 1 it leaves the cursor in column 48 with 33 cells to the
// end of an 80-column row; the 48s and 33s in the tests below come from this and must change with
// it.
const std::string set_up_prompt = "Enter YOUR Caller Name [first letter capital] :";
// Expected after a break while the keyboard is in use; with standard input redirected it must not
// appear.
const std::string end_prompt = "\r\nHit any key to return to system\r\n";

// The toolkit's conversions under this file's names.
constexpr auto& text = toolkit::bytes_of;
constexpr auto& string_of = toolkit::text_of;

// What one run left behind, copied out so that tests can check it after the program has ended. The
// defaults stand for a program that never got past the read.
struct LineRun {
    // -2 marks a run that has not taken place. It differs from 0 for a normal end, from an error
    // number such as 62 and from the -1 of a body that returns without ending the program.
    int exit_code = -2;
    bool returned = false;         // read_keyboard_line came back
    std::string line;              // the target afterwards (when it came back)
    bool target_assigned = false;  // the target no longer holds the value set before
    std::string output;            // standard output: bells, reports, redirected text
    // The fields from here on are filled in only when the read came back; after a break or an
    // error they keep their defaults.
    bool cursor_hidden_after = false;
    bool key_line_after = false;
    std::string bottom_row_after;
    int cursor_row_after = 0, cursor_column_after = 0;
};

// Each test queues its keys or its redirected input first and then calls run, because nothing can
// be pressed while the program is running.
class KeyboardLineTest : public ::testing::Test {
protected:
    void SetUp() override { fresh_machine(); }
    // The machine each case of a table starts on.
    void fresh_machine() { fake::reset_machine(); }

    // A program that prints `before` on the screen as the set-up prints its prompt, reads
    // one line with `prompt` into a variable holding "old" and ends.
    LineRun run(const std::string& before = set_up_prompt, const std::string& prompt = "") {
        LineRun result;
        // These texts live outside the program's body, so they outlast it however it ends.
        std::string kept_before = before, kept_prompt = prompt, old = "old";
        result.exit_code = fake::run_program([&] {
            // This name turns up in the report of a run-time error, which the test for error 62
            // checks.
            start_program("TOLVACFG");
            target = text(old);
            // The address of the old bytes is kept so that an assignment can be noticed
            // afterwards.
            old_bytes = target.bytes();
            // With an empty text the cursor stays where the machine started, which lets a test
            // choose the first cell of the line.
            if (!kept_before.empty()) print_text(text(kept_before));
            // A break or an input error ends the program in here, and the lines below do not run.
            // That is how returned stays false.
            read_keyboard_line(text(kept_prompt), target);
            result.returned = true;
            // The state is read before end_program, so that what ending the program does to the
            // screen cannot colour the result.
            result.cursor_hidden_after = fake::cursor_hidden();
            result.key_line_after = console_state().key_line_shown;
            result.bottom_row_after = fake::screen_row_text(console_state().rows);
            result.cursor_row_after = console_state().cursor_row;
            result.cursor_column_after = console_state().cursor_column;
            end_program();
        });
        // A read that did not come back also gives "" here, so a test for the empty line has to
        // check returned as well.
        result.line = result.returned ? string_of(target) : "";
        // A new address or a length other than the 3 of "old" counts as an assignment.
        result.target_assigned = target.bytes() != old_bytes || target.length() != 3;
        result.output = fake::standard_output();
        return result;
    }

    // The hardware cursor while the program waited for its last key.
    fake::KeyWait last_wait() {
        // Tests end their keys with Enter, so the last wait shows where the cursor stood when
        // Enter came. Without any wait an empty record is returned, as back() needs an element.
        const std::vector<fake::KeyWait>& waits = fake::key_waits();
        return waits.empty() ? fake::KeyWait{} : waits.back();
    }

    // A member, so that it can still be read when the program is over.
    ByteString target;
    // Compared as an address and not read through, as the bytes may be gone after an assignment.
    const uint8_t* old_bytes = nullptr;
};

// Passes on the keys of a table row in order, one per call. This differs from type_ahead, which
// puts a group into the buffer at once.
void press(const std::vector<uint16_t>& keys) {
    for (uint16_t k : keys) fake::press_keys({k});
}

// ---- editing as the user sees it --------------------------------------------------------

TEST_F(KeyboardLineTest, EditedLinesReachTheTargetAndTheScreenRightAfterThePrompt) {
    struct Case {
        const char* name;
        std::string typed;           // pressed first, one key at a time
        std::vector<uint16_t> keys;  // then these, then Enter
        std::string line;
        // Counted from 0 at the first byte of the line, so position 3 is screen column 51.
        int position;  // where the cursor stood at Enter
    };
    // New characters replace by default. Backspace at position 0 takes the byte under the cursor,
    // so "ab" becomes "b". Tab from position 2 goes to the stop at 8 and adds six blanks.
    // Ctrl-Left from the end of "Jo Bloggs", position 9, goes to the B at 3.
    const Case cases[] = {
        {"plain typing", "Sysop", {}, "Sysop", 5},
        {"Left, Left, Backspace on a two-byte line",
         "ab",
         {key::left, key::left, key::backspace},
         "b",
         0},
        {"Backspace on an empty line", "", {key::backspace}, "", 0},
        {"Right at the end adds a blank", "ab", {key::right}, "ab ", 3},
        {"Enter in the middle keeps the whole line", "abc", {key::left, key::left}, "abc", 1},
        {"blanks at both ends are kept", " Jo ", {}, " Jo ", 4},
        {"Esc clears the line and its cells", "abcdef", {key::esc}, "", 0},
        {"Ins, then a character at position 0 inserts",
         "ab",
         {key::home, key::ins, fake::key_for('x')},
         "xab",
         1},
        {"without Ins a character at position 0 replaces",
         "ab",
         {key::home, fake::key_for('x')},
         "xb",
         1},
        {"Ctrl-Left to the word before", "Jo Bloggs", {key::ctrl_left}, "Jo Bloggs", 3},
        {"Ctrl-Right to the next word", "Jo Bloggs", {key::home, key::ctrl_right}, "Jo Bloggs", 3},
        {"Tab to the next stop", "ab", {key::tab}, "ab      ", 8},
        {"Ctrl-E deletes to the end and blanks the cells",
         "abcdef",
         {key::home, key::right, key::ctrl('E')},
         "a",
         1},
        {"Del closes the gap", "abc", {key::home, key::del}, "bc", 0},
        {"grey keys like the keypad",
         "abc",
         {key::grey_home, key::grey_del, key::grey_end},
         "bc",
         2},
    };
    for (const Case& c : cases) {
        // Key waits, screen and output belong to the machine, so without a fresh one a case would
        // see those of the case before.
        fresh_machine();
        fake::press_text(c.typed);
        press(c.keys);
        fake::press_keys({key::enter});
        LineRun result = run();
        EXPECT_EQ(result.exit_code, 0) << c.name;
        EXPECT_TRUE(result.returned) << c.name;
        EXPECT_EQ(result.line, c.line) << c.name;
        // Compares all 33 cells behind the prompt, so a character that was deleted but left on the
        // screen is found. The lines in this table must not be longer than 33 bytes, or the number
        // of blanks would wrap around.
        EXPECT_EQ(fake::screen_text(1, 48, 33), c.line + std::string(33 - c.line.size(), ' '))
            << c.name;
        EXPECT_EQ(last_wait().row, 1) << c.name;
        EXPECT_EQ(last_wait().column, 48 + c.position) << c.name;
        // The cursor goes to the next row even when Enter was pressed in the middle of the line.
        EXPECT_EQ(result.cursor_row_after, 2) << c.name << ": the line end after Enter";
        EXPECT_EQ(result.cursor_column_after, 1) << c.name;
        EXPECT_EQ(result.output, "") << c.name << ": no bell";
    }
}

TEST_F(KeyboardLineTest, EnterAtOnceGivesTheEmptyText) {
    fake::press_keys({key::enter});
    LineRun result = run();
    // Tells a read that came back empty from one that did not come back; both leave line empty.
    EXPECT_TRUE(result.returned);
    EXPECT_EQ(result.line, "");
}

TEST_F(KeyboardLineTest, The34thByteGoesToColumn1OfTheNextRow) {
    // 47 cells of prompt and 33 bytes fill the row: offset 32 lands in column 80 and offset 33 in
    // column 1 of row 2.
    std::string name(34, 'n');
    name[32] = 'L';  // the last byte of row 1
    name[33] = 'W';  // the byte that wraps
    fake::press_text(name);
    fake::press_keys({key::enter});
    LineRun result = run();
    EXPECT_EQ(result.line, name);
    EXPECT_EQ(fake::screen_row_text(1), set_up_prompt + name.substr(0, 33));
    EXPECT_EQ(fake::screen_text(2, 1, 3), "W  ");
    EXPECT_EQ(last_wait().row, 2);
    // 'W' takes column 1 of the second row, so the cursor waits in column 2. Enter's line end then
    // starts from row 2 and leads to row 3.
    EXPECT_EQ(last_wait().column, 2);
    EXPECT_EQ(result.cursor_row_after, 3);
}

TEST_F(KeyboardLineTest, ALineThatFillsItsRowExactlyGivesNoBlankRowAtEnter) {
    struct Case {
        const char* name;
        int start_row;   // the prompt's row
        int line_row;    // where the 33 bytes stand after Enter
        int row_after;   // the cursor after Enter's line end
        int wait_row;    // the hardware cursor while waiting for Enter
        int marker_row;  // where a mark from row 10 stands after Enter
    };
    // On row 1 the full line already puts the cursor on row 2, and Enter must leave it there. On
    // row 24 the cursor waits in row 25, below the text area, and nothing has scrolled yet. Enter
    // then scrolls once: the line goes from row 24 to 23 and the mark from 10 to 9.
    const Case cases[] = {
        {"on row 1", 1, 1, 2, 2, 10},
        {"on the text area's bottom row: one scroll, for Enter", 24, 23, 24, 25, 9},
    };
    for (const Case& c : cases) {
        fresh_machine();
        fake::ScreenStart start;
        start.cursor_row = static_cast<uint8_t>(c.start_row);
        fake::set_screen_start(start);
        // A cell holds the character in its low byte and the attribute, here 7, in its high byte.
        // The mark shows how far the text area scrolled.
        fake::put_screen_cell(10, 1, 'M' | 0x0700);
        fake::press_text(std::string(33, 'n'));
        fake::press_keys({key::enter});
        LineRun result = run();
        EXPECT_EQ(result.line, std::string(33, 'n')) << c.name;
        EXPECT_EQ(fake::screen_row_text(c.line_row), set_up_prompt + std::string(33, 'n'))
            << c.name;
        EXPECT_EQ(result.cursor_row_after, c.row_after) << c.name;
        EXPECT_EQ(result.cursor_column_after, 1) << c.name;
        EXPECT_EQ(last_wait().row, c.wait_row) << c.name << ": the cell after the last one";
        EXPECT_EQ(last_wait().column, 1) << c.name;
        EXPECT_EQ(fake::screen_char(c.marker_row, 1), 'M') << c.name;
    }
}

TEST_F(KeyboardLineTest, ALineTallerThanTheTextAreaKeepsTheCursorOnIt) {
    // A 40-column terminal of 3 rows: the text area is rows 1 and 2; the rows of the
    // line above it are not shown.
    struct Case {
        const char* name;
        int length;
        std::vector<uint16_t> keys;  // after typing, before Enter
        int wait_row, wait_column;   // the cursor while waiting for Enter
        std::string row_1, row_2;    // after Enter's line end from the cursor's row
    };
    // Row contents at 40 columns. 100 bytes are two full rows and 20 bytes, so the last shown row
    // is half filled.
    const std::string full(40, 'a'), blank(40, ' ');
    const std::string twenty = std::string(20, 'a') + std::string(20, ' ');
    // After 100 bytes the two shown rows hold 40 and 20 bytes and the cursor waits in column 21.
    // Enter on row 2 scrolls, which leaves the 20 bytes on row 1. After Home the cursor is on row
    // 1, so Enter moves down without scrolling and both rows stay. 255 bytes end in a row of 15 (6
    // * 40 + 15).
    const Case cases[] = {
        {"100 bytes: the end on row 2", 100, {}, 2, 21, twenty, blank},
        {"Home on a row above: the top row", 100, {key::home}, 1, 1, full, twenty},
        {"255 bytes, Home",
         255,
         {key::home},
         1,
         1,
         full,
         std::string(15, 'a') + std::string(25, ' ')},
        {"Left back onto a shown row", 100, {key::home, key::end, key::left}, 2, 20, twenty, blank},
    };
    for (const Case& c : cases) {
        fresh_machine();
        fake::ScreenStart start;
        start.display = pc::DisplayClass::terminal;
        start.mode = 1;
        start.columns = 40;
        start.rows = 3;
        start.rows_reported = 3;
        fake::set_screen_start(start);
        fake::press_text(std::string(static_cast<size_t>(c.length), 'a'));
        press(c.keys);
        fake::press_keys({key::enter});
        // No prompt, so the line begins in column 1 and its rows divide evenly by 40.
        LineRun result = run("");
        EXPECT_EQ(result.line.size(), static_cast<size_t>(c.length)) << c.name;
        EXPECT_EQ(last_wait().row, c.wait_row) << c.name;
        EXPECT_EQ(last_wait().column, c.wait_column) << c.name;
        EXPECT_EQ(fake::screen_row_text(1), c.row_1) << c.name;
        EXPECT_EQ(fake::screen_row_text(2), c.row_2) << c.name;
    }
}

TEST_F(KeyboardLineTest, EscOnAWrappedLineBlanksBothRowsAndPutsTheCursorBack) {
    // 33 bytes stand on row 1 and the other 7 on row 2, so Esc has to clear cells on both rows
    // without touching the prompt.
    fake::press_text(std::string(40, 'z'));
    fake::press_keys({key::esc, key::enter});
    LineRun result = run();
    EXPECT_EQ(result.line, "");
    EXPECT_EQ(fake::screen_row_text(1), set_up_prompt + std::string(33, ' '));
    EXPECT_EQ(fake::screen_row_text(2), std::string(80, ' '));
    EXPECT_EQ(last_wait().row, 1);
    EXPECT_EQ(last_wait().column, 48);
}

TEST_F(KeyboardLineTest, InsertingInAWrappedLineRedrawsIntoTheNextRow) {
    // Fills row 1 to column 80, so a single inserted byte is enough to push the last 'a' into
    // column 1 of row 2.
    fake::press_text(std::string(33, 'a'));
    fake::press_keys({key::home, key::ins});
    fake::press_text("<");
    fake::press_keys({key::enter});
    LineRun result = run();
    EXPECT_EQ(result.line, std::string(1, '<') + std::string(33, 'a'));
    EXPECT_EQ(fake::screen_text(1, 48, 2), "<a");
    EXPECT_EQ(fake::screen_text(2, 1, 2), "a ");
    // The redraw reaches into row 2, but the cursor must come back to the cell after the inserted
    // byte.
    EXPECT_EQ(last_wait().row, 1);
    EXPECT_EQ(last_wait().column, 49);
}

TEST_F(KeyboardLineTest, ALineRunningPastTheBottomScrollsTheTextArea) {
    fake::ScreenStart start;
    // From column 70 there are 11 cells left on row 24, so "0123456789A" fits and "BCDE" needs a
    // row below the text area.
    start.cursor_row = 24;
    start.cursor_column = 70;
    fake::set_screen_start(start);
    // One mark inside the text area and one on row 25: the first must move up with each scroll,
    // the second must not move.
    fake::put_screen_cell(3, 1, 'M' | 0x0700);
    fake::put_screen_cell(25, 1, 'B' | 0x0700);
    fake::press_text("0123456789ABCDE");
    fake::press_keys({key::enter});
    LineRun result = run("");
    EXPECT_EQ(result.line, "0123456789ABCDE");
    // The first scroll makes room for "BCDE", which takes columns 1 to 4 of row 24 and leaves the
    // cursor in column 5.
    EXPECT_EQ(last_wait().row, 24) << "the line's second row became the bottom row";
    EXPECT_EQ(last_wait().column, 5);
    // Enter's line end on the bottom row scrolled once more.
    EXPECT_EQ(fake::screen_text(22, 70, 11), "0123456789A");
    EXPECT_EQ(fake::screen_text(23, 1, 5), "BCDE ");
    EXPECT_EQ(fake::screen_row_text(24), std::string(80, ' '));
    // One scroll for the wrapped line and one for Enter take the mark from row 3 to row 1.
    EXPECT_EQ(fake::screen_char(1, 1), 'M') << "the text area moved up two rows";
    EXPECT_EQ(fake::screen_char(25, 1), 'B') << "the bottom row stays";
}

TEST_F(KeyboardLineTest, ACursorAtThePendingWrapPositionMovesToTheNextRowFirst) {
    fake::press_text("ab");
    fake::press_keys({key::enter});
    // 80 characters fill row 1 without moving the cursor to row 2 yet. The line must start on the
    // new row and not over the last cell.
    LineRun result = run(std::string(80, 'p'));
    EXPECT_EQ(result.line, "ab");
    EXPECT_EQ(fake::screen_text(2, 1, 3), "ab ");
    // The first wait is taken here, as it shows the starting cell before anything has been typed.
    EXPECT_EQ(fake::key_waits().front().row, 2);
    EXPECT_EQ(fake::key_waits().front().column, 1);
}

TEST_F(KeyboardLineTest, ThePromptIsWrittenAtTheCursorWithoutTheFitRule) {
    fake::press_text("x");
    fake::press_keys({key::enter});
    // 69 dashes leave 11 cells for a prompt of 19 characters. It is split after "Name of the" and
    // goes on in row 2 instead of moving there as a whole.
    LineRun result = run(std::string(69, '-'), "Name of the sysop ?");
    EXPECT_EQ(fake::screen_row_text(1), std::string(69, '-') + "Name of the");
    EXPECT_EQ(fake::screen_text(2, 1, 10), " sysop ?x ");
    EXPECT_EQ(result.line, "x");
}

TEST_F(KeyboardLineTest, BytesBelow32ShowAsTheirGlyphs) {
    fake::press_keys({key::ctrl('A'), key::ctrl('Z'), key::enter});
    LineRun result = run();
    EXPECT_EQ(result.line, "\x01\x1a");
    // Attribute 7 in the high byte and the typed code in the low byte: the control code is stored
    // in the cell itself, not acted on or shown as a substitute.
    EXPECT_EQ(fake::screen_cell(1, 48), 0x0701);
    EXPECT_EQ(fake::screen_cell(1, 49), 0x071A);
}

TEST_F(KeyboardLineTest, TheCursorShowsTheModeWhileWaitingAndIsHiddenAfter) {
    // Each wait is recorded before its key arrives, so a key's effect is seen in the following
    // wait: Ins is the second key and the shape changes at the third wait.
    fake::press_keys({fake::key_for('a'), key::ins, fake::key_for('b'), key::left, key::enter});
    LineRun result = run();
    const std::vector<fake::KeyWait>& waits = fake::key_waits();
    // An assertion that stops the test, because the loop below indexes five waits.
    ASSERT_EQ(waits.size(), 5u);
    // The cursor's first scan line: starting at 4 makes a taller cursor than starting at 7.
    const uint8_t overwrite = 7, insert = 4;
    // Left, the fourth key, ends insert mode, so the wait for Enter shows the overwrite shape
    // again.
    const uint8_t shapes[5] = {overwrite, overwrite, insert, insert, overwrite};
    const int columns[5] = {48, 49, 49, 50, 49};
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(waits[i].cursor_hidden) << "wait " << i;
        EXPECT_EQ(waits[i].start_line, shapes[i]) << "wait " << i;
        EXPECT_EQ(waits[i].column, columns[i]) << "wait " << i;
        EXPECT_TRUE(waits[i].key_input_active) << "wait " << i;
    }
    EXPECT_TRUE(result.cursor_hidden_after);
    EXPECT_FALSE(fake::key_input_active());
    // Key input is begun once for the line and not anew for each key.
    EXPECT_EQ(fake::key_input_begins(), 1);
}

TEST_F(KeyboardLineTest, KeysWithoutMeaningRingTheBellOrDoNothing) {
    fake::press_text("a");
    // The keys stand between a typed 'a' and Enter, so one that changed the line would show in the
    // result as well as in the number of bells.
    fake::press_keys(
        {key::up, key::f1, key::alt_a, 0x4C00, key::ctrl('G'), key::shift_tab, key::enter});
    LineRun result = run();
    EXPECT_EQ(result.line, "a");
    EXPECT_EQ(result.output, "\x07\x07\x07\x07")
        << "Up, Alt-A, Ctrl-G, Shift-Tab ring; F1 and keypad 5 do not";
}

TEST_F(KeyboardLineTest, The256thByteRingsAndIsNotStoredAndBackspaceStillWorks) {
    fake::press_text(std::string(255, 'x') + "y");
    // Two Backspaces take the line from 255 to 253 bytes, and "ok" fills it to 255 again. The one
    // bell in the output is therefore that of the refused 'y'.
    fake::press_keys({key::backspace, key::backspace});
    fake::press_text("ok");
    fake::press_keys({key::enter});
    LineRun result = run();
    EXPECT_EQ(result.line, std::string(253, 'x') + "ok");
    EXPECT_EQ(result.output, "\x07");
}

TEST_F(KeyboardLineTest, WaitingCharactersAreAppliedInGroupsOf16) {
    struct Case {
        const char* name;
        int typed_first;  // characters pressed one by one
        int waiting;      // then this many typed ahead at once
        size_t length;
        std::string bells;
    };
    // The limit is 255 bytes and a group is taken whole or not at all. 236 + 16 = 252 fits, but
    // the remaining 4 would make 256, so they are dropped with one bell for the group and not one
    // for each byte. 239 + 16 = 255 just fits.
    const Case cases[] = {
        {"a group of 16 that overflows is refused whole with one bell", 240, 16, 240, "\x07"},
        {"a group of 16 that fits exactly", 239, 16, 255, ""},
        {"20 waiting: 16 fit, the group of the last 4 is refused", 236, 20, 252, "\x07"},
        {"a group of 5 that overflows by one", 251, 5, 251, "\x07"},
    };
    for (const Case& c : cases) {
        fresh_machine();
        // These arrive singly, so they form no group with the batch that follows.
        fake::press_text(std::string(c.typed_first, 'a'));
        // One batch: every key of it is in the buffer when the program looks.
        fake::type_ahead(std::vector<uint16_t>(c.waiting, fake::key_for('b')));
        fake::press_keys({key::enter});
        LineRun result = run();
        EXPECT_EQ(result.line.size(), c.length) << c.name;
        EXPECT_EQ(result.output, c.bells) << c.name;
    }
}

TEST_F(KeyboardLineTest, AKeyWaitingBehindCharactersActsAfterTheirGroup) {
    // 'a' and 'b' are stored first, Left then goes back onto the 'b', and 'c' replaces it. Had the
    // characters been gathered past the Left, the line would be "abc".
    fake::type_ahead({fake::key_for('a'), fake::key_for('b'), key::left, fake::key_for('c')});
    fake::press_keys({key::enter});
    LineRun result = run();
    EXPECT_EQ(result.line, "ac");
}

TEST_F(KeyboardLineTest, CtrlTShowsAndHidesTheFunctionKeyLine) {
    fake::press_keys({key::ctrl('T'), key::enter});
    LineRun once = run();
    EXPECT_TRUE(once.key_line_after);
    std::string key_line(80, ' ');
    for (int slot = 1; slot <= 10; ++slot) {
        std::string number = std::to_string(slot);
        // Slot n starts at offset (n - 1) * 8, so 10 starts at offset 72, which is column 73.
        std::copy(number.begin(), number.end(), key_line.begin() + (slot - 1) * 8);
    }
    EXPECT_EQ(once.bottom_row_after, key_line) << "1 in column 1, 2 in column 9 ... 10 in 73";
    EXPECT_EQ(once.line, "");
    // The second run needs a console on which the key line is not shown yet.
    fresh_machine();
    fake::press_keys({key::ctrl('T'), key::ctrl('T'), key::enter});
    LineRun twice = run();
    EXPECT_FALSE(twice.key_line_after);
    EXPECT_EQ(twice.bottom_row_after, std::string(80, ' '));
}

// ---- break ----------------------------------------------------------------------------

TEST_F(KeyboardLineTest, CtrlCAndCtrlBreakEndWithBreakAndLeaveTheTarget) {
    struct Case {
        const char* name;
        uint16_t key;
    };
    const Case cases[] = {{"Ctrl-C", key::ctrl('C')}, {"Ctrl-Break", key::ctrl_break}};
    for (const Case& c : cases) {
        fresh_machine();
        fake::press_text("Sy");
        // The cursor is moved back to the start first, so the screen check below shows that a
        // break leaves the text typed so far in place.
        fake::press_keys({key::left, key::left, c.key});
        LineRun result = run();
        // A break is not a run-time error: the read does not come back, yet the exit code is 0.
        EXPECT_EQ(result.exit_code, 0) << c.name;
        EXPECT_FALSE(result.returned) << c.name;
        EXPECT_FALSE(result.target_assigned) << c.name;
        EXPECT_EQ(result.output, "*Break*" + end_prompt) << c.name;
        EXPECT_EQ(fake::screen_row_text(1), set_up_prompt + "Sy" + std::string(31, ' ')) << c.name;
        EXPECT_FALSE(fake::key_input_active()) << c.name;
        // What was typed ahead is thrown away once.
        EXPECT_EQ(fake::type_ahead_flushes(), 1) << c.name;
        EXPECT_EQ(fake::keys_left(), 0) << c.name;
    }
}

// ---- redirected standard input ------------------------------------------------------------

TEST_F(KeyboardLineTest, RedirectedInputBytesActAsTheKeysWithTheirCodes) {
    struct Case {
        const char* name;
        std::string input;
        std::string line;
    };
    // The input goes through the same editing as keys do: "abc", a Backspace and 'd' give "abd".
    // The row with byte 0 states its length of 4, since the literal alone would end at that byte.
    const Case cases[] = {
        {"a name and CR", "Name\r", "Name"},
        {"CR at once", "\r", ""},
        {"Backspace edits", "abc\bd\r", "abd"},
        {"LF does nothing", "ab\ncd\r", "abcd"},
        {"CR LF: the CR ends the line", "Jo\r\n", "Jo"},
        {"Esc clears", "abc\x1bxy\r", "xy"},
        {"Tab types blanks", "a\tb\r", "a       b"},
        {"byte 224 is typed", "\xe0\xf0\xff\r", "\xe0\xf0\xff"},
        {"Ctrl-A is typed", "\x01\r", "\x01"},
        {"byte 0 rings the bell and is not typed", std::string("a\0b\r", 4), "ab"},
        {"only the first line is read", "one\rtwo\r", "one"},
    };
    for (const Case& c : cases) {
        fresh_machine();
        fake::redirect_input(true);
        fake::set_standard_input(c.input);
        LineRun result = run();
        EXPECT_EQ(result.exit_code, 0) << c.name;
        EXPECT_EQ(result.line, c.line) << c.name;
        // Redirecting the input does not stop the drawing; the line is still shown behind the
        // prompt.
        EXPECT_EQ(fake::screen_text(1, 48, 33), c.line + std::string(33 - c.line.size(), ' '))
            << c.name << ": shown on the screen";
        // The keyboard must stay untouched: key input is not begun and no key is read.
        EXPECT_EQ(fake::key_input_begins(), 0) << c.name;
        EXPECT_EQ(fake::keys_read(), 0) << c.name;
    }
}

TEST_F(KeyboardLineTest, RedirectedInputEndingBeforeACrRaises62) {
    // No input at all, text without a CR, and text ending in LF: LF does not end the line, so the
    // third runs out of input too.
    const std::string inputs[] = {"", "Name", "Na\bme\n"};
    for (const std::string& input : inputs) {
        fresh_machine();
        fake::redirect_input(true);
        fake::set_standard_input(input);
        LineRun result = run();
        // The error number becomes the exit code.
        EXPECT_EQ(result.exit_code, 62) << input;
        EXPECT_FALSE(result.returned) << input;
        EXPECT_FALSE(result.target_assigned) << input;
        // rfind with start 0 tests for a prefix. The address that follows is left out of the
        // comparison.
        EXPECT_EQ(
            result.output.rfind("\r\nInput past end of file in module TOLVACFG at address ", 0), 0u)
            << input << ": " << result.output;
    }
}

TEST_F(KeyboardLineTest, RedirectedCtrlCBreaks) {
    fake::redirect_input(true);
    // Bytes before the break are dropped along with the line, and a CR after it does not complete
    // the line.
    fake::set_standard_input("ab\x03rest\r");
    LineRun result = run();
    EXPECT_FALSE(result.returned);
    EXPECT_FALSE(result.target_assigned);
    EXPECT_EQ(result.output, "*Break*") << "no end prompt: standard input is redirected";
}

TEST_F(KeyboardLineTest, WithBothHandlesRedirectedNothingIsDrawnAndTheLineEndGoesOut) {
    fake::redirect_input(true);
    fake::redirect_output(true);
    fake::set_standard_input("Name\r");
    LineRun result = run();
    EXPECT_EQ(result.line, "Name");
    // The bytes read are not echoed to the output: the prompt is followed directly by Enter's line
    // end.
    EXPECT_EQ(result.output, set_up_prompt + "\r\n");
    EXPECT_EQ(fake::screen_row_text(1), std::string(80, ' '));
}

TEST_F(KeyboardLineTest, WithOutputRedirectedThePromptGoesOutUnchanged) {
    struct Case {
        const char* name;
        std::string before, prompt;
    };
    // With 79 characters before it, "ab" would cross column 80 on a screen. In a file there is no
    // row to fill, so before and prompt must follow each other with nothing between them.
    const Case cases[] = {
        {"a prompt at column 1", "", "Name:"},
        {"a prompt running over column 80 gets no line end", std::string(79, 'p'), "ab"},
        {"a prompt after a full row", std::string(80, 'p'), "ab"},
    };
    for (const Case& c : cases) {
        fresh_machine();
        fake::redirect_output(true);
        fake::press_keys({key::enter});
        LineRun result = run(c.before, c.prompt);
        EXPECT_EQ(result.output, c.before + c.prompt + "\r\n") << c.name;
    }
}

// ---- the keyboard BIOS functions ----------------------------------------------------------

TEST_F(KeyboardLineTest, UsesTheFunctionsThatTheConsoleChose) {
    struct Case {
        const char* name;
        // Which set of BIOS read functions the machine offers; the test expects the console to
        // choose accordingly.
        bool enhanced;
        std::string line;
    };
    // The literal with byte 224 is split because the 'b' would otherwise be read as part of the
    // hex escape.
    const Case cases[] = {
        {"enhanced: 224 from the keypad cannot be typed", true, "ab"},
        {"standard: 224 is a character", false,
         "a\xe0"
         "b"},
    };
    for (const Case& c : cases) {
        fresh_machine();
        fake::set_enhanced_keyboard(c.enhanced);
        // Character 224 with scan code 0. The enhanced case drops it and the line is "ab"; the
        // standard case stores it between 'a' and 'b'.
        fake::press_keys({fake::key_for('a'), 0x00E0, fake::key_for('b'), key::enter});
        LineRun result = run();
        EXPECT_EQ(result.line, c.line) << c.name;
        // Checks the function that was really used, so a correct line obtained through the wrong
        // one still fails.
        EXPECT_EQ(fake::last_read_enhanced(), c.enhanced) << c.name;
    }
}

}  // namespace
