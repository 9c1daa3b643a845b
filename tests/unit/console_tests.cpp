// The console on the in-memory screen: colours and attributes, the fit rule and the
// pending-wrap position, line ends and scrolling of the text area, clearing, the
// function-key line, the hardware cursor, the start and the end, redirected output.
#include <gtest/gtest.h>

#include <string>

#include "services/byte_string.h"
#include "services/console.h"
#include "services/program_frame.h"
#include "support/bytes.h"
#include "support/fake_screen.h"
#include "support/fake_system.h"

namespace {

// The toolkit's bytes_of under this file's name.
constexpr auto& text = toolkit::bytes_of;

// A row of the given text at the left, blanks after it: what a row holds after writing.
std::string row_of(const std::string& left, int columns = 80) {
    // The text must not be longer than the row: the subtraction is unsigned, so a negative
    // difference would become a huge count.
    return left + std::string(columns - left.size(), ' ');
}

class ConsoleTest : public ::testing::Test {
protected:
    // Clears the machine before each test. Tests that loop over cases reset it again, so that
    // colours, cursor and call counts do not carry over from one case to the next.
    void SetUp() override { fake::reset_machine(); }

    // The program starts on this screen; the console takes it over.
    void start(const fake::ScreenStart& screen = {}) {
        // The screen must be in place before init_console, which reads the mode, size, cursor and
        // cursor shape from it.
        fake::set_screen_start(screen);
        init_console();
    }
    // Rows and columns count from 1, as on the console itself; the rest of the screen keeps its
    // defaults.
    void start_at(int row, int column) {
        fake::ScreenStart screen;
        screen.cursor_row = static_cast<uint8_t>(row);
        screen.cursor_column = static_cast<uint8_t>(column);
        start(screen);
    }
    void write(const std::string& bytes) {
        std::string kept = bytes;  // the ByteString is a constant over these bytes
        screen_write(text(kept));
    }
    // A reference to the live state, so each call after an action shows the new values.
    const ConsoleState& console() { return console_state(); }
};

// ---- colours -------------------------------------------------------------------------

TEST_F(ConsoleTest, SetColorFormsTheAttributeOfLaterCells) {
    struct Case {
        const char* name;
        int32_t foreground, background;
        uint8_t attribute;
    };
    // The low four bits of the foreground form the low half of the attribute, the background's low
    // three bits go above them, and a foreground of 16 or more sets the top bit. So 31 = 16 + 15
    // gives 0x80 + 0x0F = 0x8F, and background 12 keeps 12 - 8 = 4, giving 0x47 with foreground 7.
    const Case cases[] = {
        {"the door's square: 31 alone, background still 0", 31, color_omitted, 0x8F},
        {"the door's report: 14 and 0", 14, 0, 0x0E},
        {"the door's last colours: 15 and 0", 15, 0, 0x0F},
        {"background 12 shows as 4, red", 7, 12, 0x47},
        {"yellow on blue", 14, 1, 0x1E},
        {"background alone keeps the grey foreground", color_omitted, 2, 0x27},
    };
    for (const Case& c : cases) {
        // Omitted values keep what was set before, so the rows with color_omitted rely on a fresh
        // start: foreground 7, background 0.
        fake::reset_machine();
        start();
        set_color(c.foreground, c.background);
        write("X");
        EXPECT_EQ(fake::screen_attr(1, 1), c.attribute) << c.name;
        EXPECT_EQ(fake::screen_char(1, 1), 'X') << c.name;
        EXPECT_EQ(console().attribute, c.attribute) << c.name;
    }
}

// The attribute is stored with the cells as they are written. A later set_color affects later
// cells and does not repaint the row.
TEST_F(ConsoleTest, CellsWrittenBeforeSetColorKeepTheirAttribute) {
    start();
    write("AB");
    set_color(14, 0);
    write("CD");
    EXPECT_EQ(fake::screen_text(1, 1, 4), "ABCD");
    EXPECT_EQ(fake::screen_attr(1, 1), 0x07);
    EXPECT_EQ(fake::screen_attr(1, 2), 0x07);
    EXPECT_EQ(fake::screen_attr(1, 3), 0x0E);
    EXPECT_EQ(fake::screen_attr(1, 4), 0x0E);
}

TEST_F(ConsoleTest, SetColorOutOfRangeRaisesIllegalFunctionCallAndChangesNothing) {
    struct Case {
        const char* name;
        int32_t foreground, background, border;
    };
    // Foregrounds run from 0 to 31, backgrounds and borders from 0 to 15, and at least one value
    // must be given. The row with 3 and 300 matters most: the values have to be checked together
    // before any is stored, or the good foreground would already have replaced the old one.
    const Case cases[] = {
        {"foreground 32", 32, color_omitted, color_omitted},
        {"background 16", 7, 16, color_omitted},
        {"foreground -1", -1, color_omitted, color_omitted},
        {"foreground 256", 256, color_omitted, color_omitted},
        {"a good foreground with a bad background", 3, 300, color_omitted},
        {"border 16", 7, 0, 16},
        {"no value at all", color_omitted, color_omitted, color_omitted},
    };
    for (const Case& c : cases) {
        fake::reset_machine();
        fake::redirect_output(true);  // the report goes to standard output, no end prompt
        // Static, so the lambda can use it without capturing anything.
        static Case current;
        current = c;
        int code = fake::run_program([] {
            start_program("TOLVA   ");
            // Gives the state values other than the defaults, so "unchanged" can be told from
            // "reset". The next call is expected to end the run, which is why no end_program
            // follows.
            set_color(14, 1);
            set_color(current.foreground, current.background, current.border);
        });
        EXPECT_EQ(code, 5) << c.name;
        EXPECT_EQ(current_error(), RunTimeError::illegal_function_call) << c.name;
        EXPECT_EQ(console().foreground, 14) << c.name;
        EXPECT_EQ(console().background, 1) << c.name;
        EXPECT_EQ(console().border, 0) << c.name;
        // 14 on 1 forms 0x1E, the attribute from the first, accepted call.
        EXPECT_EQ(console().attribute, 0x1E) << c.name;
    }
}

TEST_F(ConsoleTest, BorderIsSetThroughTheBiosExceptOnVgaClassDisplays) {
    struct Case {
        const char* name;
        pc::DisplayClass display;
        int32_t background;
        int border_sets;
        uint8_t border;
    };
    // On CGA and plain EGA set_color makes one border call, with 16 added when the background is 8
    // or more: background 9 with border 0 gives 16. On the other three displays no call is made,
    // so the recorded border stays 0.
    const Case cases[] = {
        {"CGA, dark background", pc::DisplayClass::cga, 1, 1, 0},
        {"CGA, bright background adds 16", pc::DisplayClass::cga, 9, 1, 16},
        {"plain EGA", pc::DisplayClass::ega, 0, 1, 0},
        {"EGA with enhanced monitor", pc::DisplayClass::ega_enhanced, 0, 0, 0},
        {"VGA", pc::DisplayClass::vga, 0, 0, 0},
        {"MCGA", pc::DisplayClass::mcga, 0, 0, 0},
    };
    for (const Case& c : cases) {
        fake::reset_machine();
        fake::ScreenStart screen;
        screen.display = c.display;
        start(screen);
        set_color(7, c.background);
        EXPECT_EQ(fake::screen_calls().border_sets, c.border_sets) << c.name;
        EXPECT_EQ(fake::screen_calls().border, c.border) << c.name;
    }
}

// ---- writing: the fit rule and the pending-wrap position -----------------------------

TEST_F(ConsoleTest, ItemsFitOrStartTheNextRow) {
    const std::string item35(35, 'Z');
    struct Case {
        const char* name;
        int start_column;
        std::string item;
        int first_row, first_column;  // where the item's first byte lands
        int end_row, end_column;      // the console cursor after it
    };
    // 46 + 35 - 1 = 80 fits, and the console cursor rests at 81, the pending-wrap position. From
    // column 47 the last byte would need column 81, so the item moves down and ends with the
    // cursor at 36. The 85 bytes fill one row of 80 and leave 5 on the next, hence column 6.
    const Case cases[] = {
        {"35 bytes at column 46 fit exactly", 46, item35, 5, 46, 5, 81},
        {"35 bytes at column 47 start the next row", 47, item35, 6, 1, 6, 36},
        {"a long item at column 1 is never moved", 1, std::string(85, 'L'), 5, 1, 6, 6},
        {"an item longer than a row starts a fresh row", 10, std::string(85, 'L'), 6, 1, 7, 6},
        {"one byte in the last column fits", 80, "Q", 5, 80, 5, 81},
    };
    for (const Case& c : cases) {
        fake::reset_machine();
        start_at(5, c.start_column);
        write(c.item);
        EXPECT_EQ(fake::screen_char(c.first_row, c.first_column), c.item[0]) << c.name;
        EXPECT_EQ(console().cursor_row, c.end_row) << c.name;
        EXPECT_EQ(console().cursor_column, c.end_column) << c.name;
    }
}

// A filled row leaves the cursor at column 81 without moving down. The line end uses up that
// pending wrap; if both counted, a blank row would appear and the cursor would be on row 7.
TEST_F(ConsoleTest, LineEndAfterAnExactlyFilledRowMovesDownOnce) {
    start_at(5, 46);
    write(std::string(35, 'Z'));
    EXPECT_EQ(fake::screen_text(5, 46, 35), std::string(35, 'Z'));
    screen_line_end();
    EXPECT_EQ(console().cursor_row, 6);
    EXPECT_EQ(console().cursor_column, 1);
    EXPECT_EQ(fake::screen_row_text(6), row_of(""));
    EXPECT_EQ(fake::bios_cursor().row, 6);
    EXPECT_EQ(fake::bios_cursor().column, 1);
}

TEST_F(ConsoleTest, OneByteAtThePendingWrapPositionGoesToTheNextRow) {
    start_at(5, 79);
    write("ab");
    // Checked first because the rest of the test means nothing unless the wrap is really pending.
    ASSERT_EQ(console().cursor_column, 81);
    write("c");
    EXPECT_EQ(fake::screen_text(5, 79, 2), "ab");
    EXPECT_EQ(fake::screen_char(6, 1), 'c');
    EXPECT_EQ(console().cursor_row, 6);
    EXPECT_EQ(console().cursor_column, 2);
}

// The pending wrap waits for a byte to place. An item of no bytes has none, so the cursor must
// stay at column 81 of row 5.
TEST_F(ConsoleTest, AnEmptyItemNeverEndsTheLine) {
    start_at(5, 79);
    write("ab");
    write("");
    EXPECT_EQ(console().cursor_row, 5);
    EXPECT_EQ(console().cursor_column, 81);
}

TEST_F(ConsoleTest, AnItemIsOneCellWriteAndOneCursorMove) {
    start_at(5, 46);
    // Does the first-use work now, such as hiding the cursor, so that the counts below cover the
    // item alone.
    take_first_screen_use();
    int writes = fake::screen_calls().cell_writes;
    int moves = fake::screen_calls().cursor_moves;
    // All 35 cells must go out in one write, not one write per byte.
    write(std::string(35, 'Z'));
    EXPECT_EQ(fake::screen_calls().cell_writes - writes, 1);
    EXPECT_EQ(fake::screen_calls().cursor_moves - moves, 1);
    // the BIOS cursor points at the cell after the last one written
    EXPECT_EQ(fake::bios_cursor().row, 6);
    // The console keeps column 81 of row 5 while the BIOS cursor already stands at row 6, column
    // 1. Both agree again once "x" has been written there.
    EXPECT_EQ(fake::bios_cursor().column, 1);
    write("");
    write("x");
    EXPECT_EQ(fake::bios_cursor().row, 6);
    EXPECT_EQ(fake::bios_cursor().column, 2);
}

// Starting the console leaves the cursor visible; the first write is what hides it.
TEST_F(ConsoleTest, TheHardwareCursorIsHiddenOnceTheScreenIsUsed) {
    start_at(5, 1);
    EXPECT_FALSE(fake::cursor_hidden());
    write("a");
    EXPECT_TRUE(fake::cursor_hidden());
}

// ---- line ends and scrolling -----------------------------------------------------------

TEST_F(ConsoleTest, LineEndOnTheTextAreasBottomRowScrollsItAndLeavesTheBottomRow) {
    start_at(1, 1);
    // Rows 1 to 24 get 'a' to 'x' in column 1. A cell holds its character in the low byte and its
    // attribute in the high byte.
    for (int row = 1; row <= 24; ++row) fake::put_screen_cell(row, 1, ('a' + row - 1) | 0x0700);
    fake::put_screen_cell(25, 1, 'Z' | 0x4F00);
    fake::set_bios_cursor(24, 1);
    // Started a second time so that the console picks up the cursor just placed on row 24.
    init_console();
    set_color(14, 0);
    write("y");
    screen_line_end();
    for (int row = 1; row <= 22; ++row) {
        // After one scroll a row shows what the row below it held: row 1 now has 'b', and row 22
        // has 'w'.
        EXPECT_EQ(fake::screen_char(row, 1), 'a' + row) << "row " << row;
    }
    // The 'x' of row 24 was overwritten by 'y' before the scroll carried that row up to 23.
    EXPECT_EQ(fake::screen_char(23, 1), 'y');
    EXPECT_EQ(fake::screen_row_text(24), row_of(""));
    for (int column = 1; column <= 80; ++column) {
        // The row freed by the scroll is blanked in the current colour, 14 on 0, and not in the
        // 0x07 of the old cells.
        EXPECT_EQ(fake::screen_attr(24, column), 0x0E) << "column " << column;
    }
    EXPECT_EQ(fake::screen_cell(25, 1), 'Z' | 0x4F00);
    EXPECT_EQ(console().cursor_row, 24);
    EXPECT_EQ(console().cursor_column, 1);
}

// Row 25 lies outside the text area, so the console moves up to row 24 and owes a scroll. The
// start only notes this; the first write carries it out, and the column is kept.
TEST_F(ConsoleTest, AStartOnTheBottomRowWritesFirstOnTheRowAboveAfterAScroll) {
    fake::ScreenStart screen;
    screen.cursor_row = 25;
    screen.cursor_column = 7;
    fake::set_screen_start(screen);
    fake::put_screen_cell(2, 1, 'B' | 0x0700);
    fake::put_screen_cell(24, 1, 'P' | 0x0700);
    fake::put_screen_cell(25, 1, 'C' | 0x0700);
    init_console();
    EXPECT_TRUE(console().scroll_pending);
    EXPECT_EQ(fake::screen_calls().scrolls, 0);  // nothing changes before the first use
    write("hi");
    EXPECT_EQ(fake::screen_char(1, 1), 'B');
    EXPECT_EQ(fake::screen_char(23, 1), 'P');
    // Six blanks, then "hi" from column 7, where the cursor stood at the start.
    EXPECT_EQ(fake::screen_text(24, 1, 9), "      hi ");
    EXPECT_EQ(fake::screen_char(25, 1), 'C');
}

TEST_F(ConsoleTest, LineEndFromTheBottomScreenRowGoesToTheTextAreasBottomRowAndScrolls) {
    start_at(3, 1);
    fake::put_screen_cell(24, 1, 'P' | 0x0700);
    // move_cursor may go to the bottom row, which printing by itself does not reach.
    move_cursor(25, 9);
    screen_line_end();
    // The text area scrolled once, which carried 'P' from row 24 to row 23.
    EXPECT_EQ(fake::screen_char(23, 1), 'P');
    EXPECT_EQ(console().cursor_row, 24);
    EXPECT_EQ(console().cursor_column, 1);
}

TEST_F(ConsoleTest, PendingWrapOnTheTextAreasBottomRowScrollsBeforeTheNextByte) {
    // One byte in the last column of the last text row leaves the wrap pending. The scroll has to
    // wait for the next byte, or filling that row would push the top row off the screen too early.
    start_at(24, 80);
    write("e");
    EXPECT_EQ(fake::screen_calls().scrolls, 0);
    write("f");
    // The 'e' moved up with its row, and 'f' starts the freed one.
    EXPECT_EQ(fake::screen_char(23, 80), 'e');
    EXPECT_EQ(fake::screen_char(24, 1), 'f');
    EXPECT_EQ(fake::screen_calls().scrolls, 1);
}

// ---- clearing and the function-key line -----------------------------------------------

TEST_F(ConsoleTest, ClearScreenBlanksEveryCellInTheCurrentAttribute) {
    fake::ScreenStart screen;
    screen.cursor_row = 12;
    screen.fill = 'x' | 0x0700;
    start(screen);
    set_color(14, 1);
    clear_screen();
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            // Covers row 25 too, although it is outside the text area. ASSERT stops at the first
            // wrong cell instead of reporting up to 2000 of them.
            ASSERT_EQ(fake::screen_cell(row, column), ' ' | 0x1E00) << row << "," << column;
        }
    }
    EXPECT_EQ(console().cursor_row, 1);
    EXPECT_EQ(console().cursor_column, 1);
    EXPECT_EQ(fake::bios_cursor().row, 1);
    EXPECT_EQ(fake::bios_cursor().column, 1);
}

TEST_F(ConsoleTest, ClearScreenLeavesGreyOnBlackWithoutColours) {
    fake::ScreenStart screen;
    // The old cells have attribute 0x4F. Clearing must use the console's own attribute, 0x07
    // before any set_color, and not one read from the screen.
    screen.fill = 'x' | 0x4F00;
    start(screen);
    clear_screen();
    EXPECT_EQ(fake::screen_cell(1, 1), ' ' | 0x0700);
    EXPECT_EQ(fake::screen_cell(25, 80), ' ' | 0x0700);
}

TEST_F(ConsoleTest, TheFunctionKeyLineHasANumberedSlotEveryEightColumns) {
    struct Case {
        const char* name;
        uint8_t mode, columns;
        std::string line;
    };
    std::string slots80;
    for (int k = 1; k <= 10; ++k) {
        std::string number = std::to_string(k);
        // A slot is 8 columns wide whatever its number: "1" gets 7 blanks and "10" gets 6, so ten
        // slots fill the 80 columns exactly.
        slots80 += number + std::string(8 - number.size(), ' ');
    }
    const Case cases[] = {
        {"80 columns: ten slots, 10 in columns 73 and 74", 3, 80, slots80},
        {"40 columns: five slots", 1, 40, "1       2       3       4       5       "},
    };
    for (const Case& c : cases) {
        fake::reset_machine();
        fake::ScreenStart screen;
        screen.mode = c.mode;
        screen.columns = c.columns;
        screen.cursor_row = 3;
        screen.cursor_column = 4;
        start(screen);
        set_color(15, 4);
        toggle_key_line();
        EXPECT_EQ(fake::screen_row_text(25), c.line) << c.name;
        EXPECT_EQ(fake::screen_attr(25, 1), 0x4F) << c.name;
        // The blanks up to the last column carry the colour too: 15 on 4 is 0x4F.
        EXPECT_EQ(fake::screen_attr(25, c.columns), 0x4F) << c.name;
        EXPECT_TRUE(console().key_line_shown) << c.name;
        EXPECT_EQ(fake::bios_cursor().row, 3) << c.name;  // the cursor does not move
        EXPECT_EQ(fake::bios_cursor().column, 4) << c.name;
    }
    // Index 72 is column 73, where slot 10 begins: 9 slots of 8 columns come before it.
    EXPECT_EQ(slots80.substr(72, 2), "10");
}

TEST_F(ConsoleTest, ToggleKeyLineAgainBlanksTheRow) {
    start_at(3, 1);
    toggle_key_line();
    // The colour is changed between the two calls, so the blanked row must show the current
    // attribute, 0x17, and not the one the line was drawn in.
    set_color(7, 1);
    toggle_key_line();
    EXPECT_FALSE(console().key_line_shown);
    EXPECT_EQ(fake::screen_row_text(25), row_of(""));
    EXPECT_EQ(fake::screen_attr(25, 1), 0x17);
}

TEST_F(ConsoleTest, ClearScreenDrawsAShownFunctionKeyLineAgain) {
    start_at(3, 1);
    toggle_key_line();
    set_color(14, 1);
    // Clearing blanks row 25 along with the others, so a line that is switched on has to be drawn
    // again, now in 14 on 1. The row above it stays blank.
    clear_screen();
    EXPECT_EQ(fake::screen_text(25, 1, 9), "1       2");
    EXPECT_EQ(fake::screen_attr(25, 1), 0x1E);
    EXPECT_EQ(fake::screen_row_text(24), row_of(""));
}

// ---- the hardware cursor ---------------------------------------------------------------

TEST_F(ConsoleTest, CursorShapesOnColourAndMonochromeDisplays) {
    struct Case {
        const char* name;
        uint8_t mode;
        pc::DisplayClass display;
        CursorShape shape;
        uint8_t start_line, end_line;
    };
    const Case cases[] = {
        {"overwrite, colour", 3, pc::DisplayClass::vga, CursorShape::overwrite, 7, 7},
        {"insert, colour", 3, pc::DisplayClass::vga, CursorShape::insert, 4, 7},
        {"overwrite, monochrome", 7, pc::DisplayClass::monochrome, CursorShape::overwrite, 12, 12},
        {"insert, monochrome", 7, pc::DisplayClass::monochrome, CursorShape::insert, 4, 12},
    };
    for (const Case& c : cases) {
        fake::reset_machine();
        fake::ScreenStart screen;
        screen.mode = c.mode;
        screen.display = c.display;
        start(screen);
        // Hides the cursor and leaves the console at column 4, where show_cursor must bring it
        // back.
        write("abc");
        show_cursor(c.shape);
        EXPECT_EQ(fake::cursor_start_line(), c.start_line) << c.name;
        EXPECT_EQ(fake::cursor_end_line(), c.end_line) << c.name;
        EXPECT_EQ(fake::bios_cursor().column, 4) << c.name;
        hide_cursor();
        EXPECT_TRUE(fake::cursor_hidden()) << c.name;
    }
}

// ---- start and end --------------------------------------------------------------------

TEST_F(ConsoleTest, InitConsoleTakesGeometryCursorAndShapeFromTheDisplay) {
    struct Case {
        const char* name;
        fake::ScreenStart screen;
        uint8_t columns, rows;
        bool mode_to_set;
        int row, column;
        uint8_t shape_top, shape_bottom;
    };
    // Builds a start screen with the cursor at row 10, column 20. The row count the display
    // reports is separate from the real one, so a display that gives no answer can be tested.
    auto screen = [](uint8_t mode, uint8_t columns, uint8_t rows, uint8_t reported,
                     pc::DisplayClass display, uint8_t shape_start = 6, uint8_t shape_end = 7) {
        fake::ScreenStart s;
        s.mode = mode;
        s.columns = columns;
        s.rows = rows;
        s.rows_reported = reported;
        s.display = display;
        s.cursor_row = 10;
        s.cursor_column = 20;
        s.shape_start = shape_start;
        s.shape_end = shape_end;
        return s;
    };
    using D = pc::DisplayClass;
    // 50 rows are kept on VGA but not on EGA, which is noted for a change to 25 rows with the
    // cursor at 1, 1; a graphics mode is treated alike. A reported count of 0 is taken as 25 rows.
    // A start shape is hidden when bit 5 is set or when its first line lies below its last, as
    // with 13 and 12. It is then replaced by the overwrite shape, 7 to 7 or 12 to 12, so a
    // program's end does not give back an invisible cursor.
    const Case cases[] = {
        {"80x25 colour", screen(3, 80, 25, 25, D::cga), 80, 25, false, 10, 20, 6, 7},
        {"40x25 colour", screen(1, 40, 25, 25, D::cga), 40, 25, false, 10, 20, 6, 7},
        {"no row count answered", screen(3, 80, 25, 0, D::cga), 80, 25, false, 10, 20, 6, 7},
        {"monochrome", screen(7, 80, 25, 25, D::monochrome, 11, 12), 80, 25, false, 10, 20, 11, 12},
        {"43 rows on EGA", screen(3, 80, 43, 43, D::ega), 80, 43, false, 10, 20, 6, 7},
        {"50 rows on VGA", screen(3, 80, 50, 50, D::vga), 80, 50, false, 10, 20, 6, 7},
        {"50 rows on EGA is set to 25", screen(3, 80, 50, 50, D::ega), 80, 25, true, 1, 1, 6, 7},
        {"a graphics mode is set to text", screen(0x13, 40, 25, 25, D::vga), 40, 25, true, 1, 1, 6,
         7},
        {"a terminal of 24 rows", screen(3, 80, 24, 24, D::terminal), 80, 24, false, 10, 20, 6, 7},
        {"a hidden cursor starts as overwrite", screen(3, 80, 25, 25, D::cga, 0x20, 7), 80, 25,
         false, 10, 20, 7, 7},
        {"hidden on monochrome", screen(7, 80, 25, 25, D::monochrome, 13, 12), 80, 25, false, 10,
         20, 12, 12},
        {"bit 5 hides a start above the end", screen(3, 80, 25, 25, D::cga, 0x26, 0x27), 80, 25,
         false, 10, 20, 7, 7},
        {"bit 5 hides on monochrome", screen(7, 80, 25, 25, D::monochrome, 0x2B, 0x2C), 80, 25,
         false, 10, 20, 12, 12},
    };
    for (const Case& c : cases) {
        fake::reset_machine();
        fake::set_screen_start(c.screen);
        init_console();
        EXPECT_EQ(console().columns, c.columns) << c.name;
        EXPECT_EQ(console().rows, c.rows) << c.name;
        EXPECT_EQ(console().text_top, 1) << c.name;
        // The bottom row is kept out of the text area for the function-key line: 25 rows leave 24,
        // and 43 leave 42.
        EXPECT_EQ(console().text_bottom, c.rows - 1) << c.name;
        EXPECT_EQ(console().mode_to_set, c.mode_to_set) << c.name;
        EXPECT_EQ(console().cursor_row, c.row) << c.name;
        EXPECT_EQ(console().cursor_column, c.column) << c.name;
        EXPECT_EQ(console().start_shape_top, c.shape_top) << c.name;
        EXPECT_EQ(console().start_shape_bottom, c.shape_bottom) << c.name;
        // Even when a mode has to be set, the start just records it and the screen is not yet in
        // use.
        EXPECT_FALSE(console().in_use) << c.name;
    }
}

TEST_F(ConsoleTest, InitConsoleChangesNothingOnTheScreen) {
    fake::ScreenStart screen;
    // The bottom row is the harder start, because it calls for a scroll; that must stay pending
    // too.
    screen.cursor_row = 25;
    screen.fill = 'q' | 0x1700;
    start(screen);
    const fake::ScreenCalls& calls = fake::screen_calls();
    EXPECT_EQ(calls.cell_writes + calls.scrolls + calls.mode_sets + calls.cursor_moves +
                  calls.shape_sets + calls.border_sets + calls.palette_resets,
              0);
    EXPECT_EQ(fake::screen_cell(1, 1), 'q' | 0x1700);
}

TEST_F(ConsoleTest, FirstUseSetsAModeThatWasNotTextAndLoadsThePalette) {
    fake::ScreenStart screen;
    // A graphics mode: the console has to set text mode 3, and does so when "go" is written, not
    // at the start.
    screen.mode = 0x12;
    screen.display = pc::DisplayClass::vga;
    start(screen);
    write("go");
    EXPECT_EQ(fake::screen_calls().mode_sets, 1);
    EXPECT_EQ(fake::screen_calls().last_mode, 3);
    EXPECT_EQ(fake::screen_calls().palette_resets, 1);
    EXPECT_EQ(fake::screen_text(1, 1, 2), "go");
    // A second full use of the screen, to show that the mode is not set again, which would wipe
    // the text.
    clear_screen();
    EXPECT_EQ(fake::screen_calls().mode_sets, 1);  // once per process
}

TEST_F(ConsoleTest, RedirectionComesFromTheDeviceInformationOfHandlesZeroAndOne) {
    struct Case {
        const char* name;
        uint16_t input_info, output_info;
        bool input_redirected, output_redirected;
    };
    // Bit 7 marks a character device, and the other bit says which side of the console it is.
    const uint16_t console_in = 0x80 | pc::device_console_in;
    const uint16_t console_out = 0x80 | pc::device_console_out;
    // Being a device is not enough: the handle must have the console bit for its own direction. An
    // output of 0x80 alone is some other device, and an input with only the console output bit
    // counts as redirected.
    const Case cases[] = {
        {"both the console", console_in, console_out, false, false},
        {"output a file", console_in, 0x0002, false, true},
        {"input a file", 0x0000, console_out, true, false},
        {"output another device", console_in, 0x80, false, true},
        {"input the console output device only", 0x80 | pc::device_console_out, console_out, true,
         false},
    };
    for (const Case& c : cases) {
        fake::reset_machine();
        fake::set_device_info(0, c.input_info);
        fake::set_device_info(1, c.output_info);
        start();
        EXPECT_EQ(console().input_redirected, c.input_redirected) << c.name;
        EXPECT_EQ(console().output_redirected, c.output_redirected) << c.name;
    }
}

TEST_F(ConsoleTest, RestoreConsoleRemovesTheKeyLineAndGivesBackTheStartShape) {
    fake::ScreenStart screen;
    screen.cursor_row = 4;
    // A shape unlike the usual 6 to 7 or the overwrite 7 to 7, so that giving back a fixed shape
    // would not pass.
    screen.shape_start = 5;
    screen.shape_end = 7;
    start(screen);
    write("done");
    toggle_key_line();
    restore_console();
    EXPECT_EQ(fake::screen_row_text(25), row_of(""));
    EXPECT_FALSE(console().key_line_shown);
    EXPECT_EQ(fake::cursor_start_line(), 5);
    EXPECT_EQ(fake::cursor_end_line(), 7);
    EXPECT_EQ(fake::bios_cursor().row, 4);
    // "done" takes columns 1 to 4 of row 4. Drawing and removing the key line must not disturb
    // that position or the text.
    EXPECT_EQ(fake::bios_cursor().column, 5);
    EXPECT_EQ(fake::screen_text(4, 1, 4), "done");
}

TEST_F(ConsoleTest, AProgramThatNeverTouchesTheScreenLeavesItAsItWas) {
    fake::redirect_output(true);
    int code = fake::run_program([] {
        start_program("TOLVACFG");
        end_program();
    });
    EXPECT_EQ(code, 0);
    const fake::ScreenCalls& calls = fake::screen_calls();
    // The end must not restore what was never changed: no shape set and no cursor move, as the
    // screen was not used.
    EXPECT_EQ(calls.cell_writes + calls.scrolls + calls.cursor_moves + calls.shape_sets, 0);
}

TEST_F(ConsoleTest, FollowDosLineEndMovesTheCursorWithoutScrolling) {
    struct Case {
        const char* name;
        int row, column;
        int new_row;
    };
    // On row 24 the cursor stays on its row, and from row 25 it goes up to 24, since just the
    // position is updated. From column 81 of row 7 it goes to row 8, one row down and not two.
    const Case cases[] = {
        {"inside the text area", 5, 30, 6},
        {"on the text area's bottom row it stays", 24, 30, 24},
        {"from the bottom screen row to the text area", 25, 30, 24},
        {"from the pending-wrap position", 7, 81, 8},
    };
    for (const Case& c : cases) {
        fake::reset_machine();
        start_at(3, 1);
        write("keep");
        move_cursor(static_cast<uint8_t>(c.row), static_cast<uint8_t>(c.column));
        // Counted after "keep" was written, so any difference comes from follow_dos_line_end.
        int scrolls = fake::screen_calls().scrolls;
        int writes = fake::screen_calls().cell_writes;
        follow_dos_line_end();
        EXPECT_EQ(console().cursor_row, c.new_row) << c.name;
        EXPECT_EQ(console().cursor_column, 1) << c.name;
        EXPECT_EQ(fake::screen_calls().scrolls, scrolls) << c.name;
        EXPECT_EQ(fake::screen_calls().cell_writes, writes) << c.name;
        EXPECT_EQ(fake::screen_text(3, 1, 4), "keep") << c.name;
    }
}

// ---- around a command ------------------------------------------------------------------

TEST_F(ConsoleTest, HandScreenToCommandShowsTheOverwriteCursorAtTheConsoleCursor) {
    start_at(6, 1);
    write("abc");
    hand_screen_to_command();
    EXPECT_FALSE(fake::cursor_hidden());
    EXPECT_EQ(fake::cursor_start_line(), 7);
    EXPECT_EQ(fake::cursor_end_line(), 7);
    EXPECT_EQ(fake::bios_cursor().row, 6);
    // Three bytes were written from column 1, so the command's own output continues at column 4.
    EXPECT_EQ(fake::bios_cursor().column, 4);
}

TEST_F(ConsoleTest, TakeScreenFromCommandContinuesWhereTheInterpreterLeftTheCursor) {
    start_at(6, 1);
    hand_screen_to_command();
    fake::set_bios_cursor(9, 12);  // the interpreter printed a few lines
    // Reads the BIOS cursor back, because the console's own position, still row 6, is out of date
    // once something else has printed.
    take_screen_from_command();
    EXPECT_TRUE(fake::cursor_hidden());
    EXPECT_EQ(console().cursor_row, 9);
    EXPECT_EQ(console().cursor_column, 12);
    write("x");
    EXPECT_EQ(fake::screen_char(9, 12), 'x');
}

// Unlike a start on the bottom row, the scroll is done at once and the column is not kept: from
// row 25, column 10 the console goes to row 24, column 1.
TEST_F(ConsoleTest, TakeScreenFromCommandOnTheBottomRowMovesUpWithAScroll) {
    struct Case {
        const char* name;
        bool output_redirected;
    };
    const Case cases[] = {
        {"standard output on the screen", false},
        {"standard output redirected: nothing goes to it", true},
    };
    for (const Case& c : cases) {
        fake::reset_machine();
        fake::redirect_output(c.output_redirected);
        start_at(6, 1);
        hand_screen_to_command();
        fake::put_screen_cell(24, 1, 'F' | 0x0700);
        fake::put_screen_cell(25, 1, 'G' | 0x0700);
        fake::set_bios_cursor(25, 10);
        take_screen_from_command();
        EXPECT_EQ(console().cursor_row, 24) << c.name;
        EXPECT_EQ(console().cursor_column, 1) << c.name;
        EXPECT_EQ(fake::screen_char(23, 1), 'F') << c.name << ": the text area scrolled once";
        EXPECT_EQ(fake::screen_char(24, 1), ' ') << c.name;
        // The bottom row is outside the scrolled area and keeps what the command left there.
        EXPECT_EQ(fake::screen_char(25, 1), 'G') << c.name;
        // The scroll is made on the display itself, so no line end may slip into standard output
        // in either case.
        EXPECT_EQ(fake::standard_output(), "") << c.name;
    }
}

// ---- redirected output -------------------------------------------------------------

TEST_F(ConsoleTest, RedirectedOutputGetsTheBytesAndCrLf) {
    fake::redirect_output(true);
    start_at(5, 1);
    // The escape stops at 'H', which is no hex digit, so this is byte 0xFE followed by 'H'. Both
    // must arrive unchanged.
    write("\xFEH");
    screen_line_end();
    EXPECT_EQ(fake::standard_output(), "\xFEH\r\n");
    EXPECT_EQ(fake::screen_row_text(5), row_of(""));
    EXPECT_EQ(fake::screen_calls().cell_writes, 0);
}

TEST_F(ConsoleTest, RedirectedOutputUsesTheOutputColumnForTheFitRule) {
    fake::redirect_output(true);
    // If the fit rule used this column, the first item would already need a line end: 60 + 45 - 1
    // = 104.
    start_at(5, 60);  // the display's cursor plays no part
    write(std::string(45, 'a'));
    write(std::string(35, 'b'));  // 45 + 35 = 80: fits
    write("c");                   // column 81: a line end first
    screen_line_end();
    write(std::string(3, 'd'));
    EXPECT_EQ(fake::standard_output(),
              std::string(45, 'a') + std::string(35, 'b') + "\r\nc\r\nddd");
    // The last line end put the output column back to 1, and three bytes advance it to 4.
    EXPECT_EQ(console().output_column, 4);
}

TEST_F(ConsoleTest, WritingWithoutTheFitRuleAdvancesTheOutputColumn) {
    fake::redirect_output(true);
    start_at(5, 1);
    write(std::string(79, 'a'));
    // A named string, because the ByteString made from it refers to these bytes.
    std::string prompt = "bc";
    screen_write_without_fit(text(prompt));  // over column 80, no line end
    // 79 bytes lead to column 80 and the two of the prompt to 82. The column is not wrapped back,
    // so the next item written under the fit rule sees a full line and ends it first.
    EXPECT_EQ(console().output_column, 82);
    write("d");  // the fit rule sees column 82
    EXPECT_EQ(fake::standard_output(), std::string(79, 'a') + "bc\r\nd");
}

// Colours and clearing belong to the display, wherever the text goes, and they leave no bytes in
// the redirected output.
TEST_F(ConsoleTest, SetColorAndClearScreenStillActOnTheDisplayWhenRedirected) {
    fake::redirect_output(true);
    start_at(5, 1);
    set_color(14, 1);
    clear_screen();
    EXPECT_EQ(fake::screen_cell(10, 10), ' ' | 0x1E00);
    EXPECT_EQ(fake::standard_output(), "");
}

}  // namespace
