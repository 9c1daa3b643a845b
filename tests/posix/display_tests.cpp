// The video BIOS drawn on a terminal: the bytes it sends (on a packet socket, where every
// write arrives as one message, or on a pseudo-terminal), geometry, the cursor query,
// colours and the code page 437 glyphs.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/pc.h"
#include "platform/posix/terminal/cp437.h"
#include "platform/posix/terminal/display.h"
#include "platform/posix/terminal/keyboard.h"
#include "platform/posix/terminal/terminal.h"
#include "posix/terminal_environment.h"

namespace {

// Every message waiting on a packet socket, one string per write.
std::vector<std::string> messages(int socket) {
    std::vector<std::string> got;
    char buffer[65536];
    for (;;) {
        ssize_t n = recv(socket, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n <= 0) break;
        got.emplace_back(buffer, static_cast<size_t>(n));
    }
    return got;
}

std::vector<uint16_t> cells_of(const std::string& bytes, uint8_t attribute) {
    std::vector<uint16_t> cells;
    for (unsigned char byte : bytes) cells.push_back(static_cast<uint16_t>(byte | attribute << 8));
    return cells;
}

// The display on one end of a packet socket: no terminal size, so 80 by 25, and no
// cursor query (nothing there could answer it).
class DisplayBytesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sockets_), 0);
        posix::use_terminal(sockets_[0]);
    }
    void TearDown() override {
        posix::use_terminal(-1);
        close(sockets_[0]);
        close(sockets_[1]);
    }
    // What one flush sent.
    std::string flushed() {
        posix::flush_terminal();
        std::vector<std::string> got = messages(sockets_[1]);
        EXPECT_LE(got.size(), 1u) << "one write per flush";
        return got.empty() ? std::string() : got[0];
    }
    posix_test::TerminalEnvironment environment_;  // a UTF-8 xterm
    int sockets_[2] = {-1, -1};
};

TEST_F(DisplayBytesTest, GeometryWithoutATerminalSizeIs80By25) {
    pc::VideoState video = pc::video_state();
    EXPECT_EQ(video.columns, 80);
    EXPECT_EQ(video.mode, 3);
    EXPECT_EQ(pc::video_rows(), 25);
    EXPECT_EQ(pc::display_class(), pc::DisplayClass::terminal);
    pc::CursorState cursor = pc::read_cursor(0);  // no answer: the bottom row
    EXPECT_EQ(cursor.row, 24);
    EXPECT_EQ(cursor.column, 0);
}

TEST_F(DisplayBytesTest, NothingIsSentUntilSomethingChanges) {
    pc::video_state();
    pc::read_cursor(0);
    EXPECT_EQ(flushed(), "");
}

TEST_F(DisplayBytesTest, EverythingBetweenTwoFlushesIsOneWrite) {
    std::vector<uint16_t> line = cells_of(std::string(35, 'Z'), 0x0E);
    pc::set_cursor_shape(0x20, 0);
    for (int row = 0; row < 24; ++row)
        pc::write_cells(0, static_cast<uint8_t>(row), 45, line.data(), 35);
    pc::scroll_up(0, 0, 23, 79, 1, 0x0E);
    pc::set_cursor_position(0, 23, 0);
    EXPECT_TRUE(messages(sockets_[1]).empty()) << "nothing before the flush";
    posix::flush_terminal();
    EXPECT_EQ(messages(sockets_[1]).size(), 1u);
}

TEST_F(DisplayBytesTest, PcColoursBecomeAnsiColours) {
    struct Case {
        const char* name;
        uint8_t attribute;
        std::string sgr;
    };
    const Case cases[] = {
        {"grey on black", 0x07, "\x1b[0;37;40m"},
        {"yellow on black", 0x0E, "\x1b[0;93;40m"},
        {"blinking white on black", 0x8F, "\x1b[0;5;97;40m"},
        {"yellow on blue: PC 1 is ANSI 4", 0x1E, "\x1b[0;93;44m"},
        {"grey on red: PC 4 is ANSI 1", 0x47, "\x1b[0;37;41m"},
        {"cyan on brown", 0x63, "\x1b[0;36;43m"},
        {"dark grey is bright black", 0x08, "\x1b[0;90;40m"},
        {"light blue on magenta", 0x59, "\x1b[0;94;45m"},
        {"blinking light red on green", 0xAC, "\x1b[0;5;91;42m"},
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> cells = cells_of("A", c.attribute);
        pc::write_cells(0, 4, 9, cells.data(), 1);
        std::string sent = flushed();
        EXPECT_NE(sent.find("\x1b[5;10H" + c.sgr + "A"), std::string::npos)
            << c.name << ": " << sent;
        EXPECT_EQ(sent.substr(sent.size() - 4), "\x1b[0m") << c.name << ": own colours back";
    }
}

// In the locale's character set: UTF-8, else the code page 437 bytes themselves (as a
// BBS relays them to its caller), where a control byte would act, so it goes as '?'.
TEST_F(DisplayBytesTest, BytesAreShownAsTheirCodePage437Glyphs) {
    struct Case {
        const char* name;
        const char* locale;
        std::string glyphs;
    };
    const Case cases[] = {
        {"UTF-8", "C.UTF-8", "╔═╗☺⌂■░ A→ "},
        {"the C locale: code page 437", "C", "\xC9\xCD\xBB??\xFE\xB0 A? "},
    };
    for (const Case& c : cases) {
        posix_test::TerminalEnvironment environment({{"LANG", c.locale}, {"TERM", "xterm"}});
        posix::use_terminal(sockets_[0]);
        std::vector<uint16_t> cells =
            cells_of(std::string("\xC9\xCD\xBB\x01\x7F\xFE\xB0 A\x1A\0", 11), 0x07);
        pc::write_cells(0, 0, 0, cells.data(), static_cast<uint16_t>(cells.size()));
        std::string sent = flushed();
        EXPECT_NE(sent.find("\x1b[1;1H\x1b[0;37;40m" + c.glyphs), std::string::npos)
            << c.name << ": " << sent;
        EXPECT_LT(sent.find("\x1b[?25l"), sent.find("\x1b[1;1H"))
            << c.name << ": hidden while drawing away from the cursor";
    }
}

TEST_F(DisplayBytesTest, OnlyAttributeChangesSendColours) {
    std::vector<uint16_t> cells = cells_of("ab", 0x0E);
    cells.push_back('c' | 0x1E00);
    pc::write_cells(0, 2, 0, cells.data(), 3);
    EXPECT_NE(flushed().find("\x1b[0;93;40mab\x1b[0;93;44mc"), std::string::npos);
}

// Rows deleted at the area's top and inserted below it (the new rows in the attribute's
// background): text already on the terminal moves along, and no scroll region is set
// that output cut short could leave behind. The cursor stays shown meanwhile.
TEST_F(DisplayBytesTest, TheTextAreaScrollsWithoutAScrollRegion) {
    struct Case {
        const char* name;
        uint8_t top, bottom, lines;
        std::string expected;
    };
    const Case cases[] = {
        {"rows 1-24 of 25: the bottom row stays", 0, 23, 1,
         "\x1b[0;93;40m\x1b[1;1H\x1b[1M\x1b[24;1H\x1b[1L"},
        {"the whole terminal: nothing to insert", 0, 24, 1, "\x1b[0;93;40m\x1b[1;1H\x1b[1M"},
        {"rows 6-10 by two", 5, 9, 2, "\x1b[0;93;40m\x1b[6;1H\x1b[2M\x1b[9;1H\x1b[2L"},
    };
    for (const Case& c : cases) {
        posix::use_terminal(sockets_[0]);
        pc::scroll_up(c.top, 0, c.bottom, 79, c.lines, 0x0E);
        std::string sent = flushed();
        EXPECT_EQ(sent.substr(0, c.expected.size()), c.expected) << c.name << ": " << sent;
        EXPECT_EQ(sent.find("r"), std::string::npos) << c.name << ": no scroll region";
        EXPECT_EQ(sent.find("\x1b[?25l"), std::string::npos) << c.name << ": no cells drawn";
    }
}

TEST_F(DisplayBytesTest, BlankingAWindowWritesBlanksInTheAttribute) {
    pc::scroll_up(24, 0, 24, 79, 0, 0x1E);
    std::string sent = flushed();
    EXPECT_NE(sent.find("\x1b[25;1H\x1b[0;93;44m" + std::string(80, ' ')), std::string::npos);
    EXPECT_EQ(sent.find("r"), std::string::npos) << "no scroll region to blank";
}

// During line input the cursor takes the program's shape; cells drawn away from it hide
// it meanwhile.
TEST_F(DisplayBytesTest, DuringLineInputTheCursorTakesItsShape) {
    struct Case {
        const char* name;
        uint8_t start_line, end_line;
        std::string expected;  // at the end of the flush, before the colours go back
    };
    const Case cases[] = {
        {"overwrite: underline", 7, 7, "\x1b[11;5H\x1b[3 q\x1b[?25h"},
        {"insert: block", 4, 7, "\x1b[11;5H\x1b[1 q\x1b[?25h"},
        {"monochrome insert: block", 4, 12, "\x1b[11;5H\x1b[1 q\x1b[?25h"},
        {"the start shape: the terminal's own", 6, 7, "\x1b[11;5H\x1b[?25h"},
    };
    for (const Case& c : cases) {
        posix::use_terminal(sockets_[0]);
        posix::display_line_input(posix::LineInput::active);
        std::vector<uint16_t> cells = cells_of("x", 0x07);
        pc::write_cells(0, 10, 2, cells.data(), 1);
        pc::set_cursor_position(0, 10, 4);
        pc::set_cursor_shape(c.start_line, c.end_line);
        std::string sent = flushed();
        EXPECT_EQ(sent.substr(0, 6), "\x1b[?25l") << c.name;
        EXPECT_EQ(sent.substr(sent.size() - c.expected.size() - 4), c.expected + "\x1b[0m")
            << c.name << ": " << sent;
        posix::display_line_input(posix::LineInput::ended);
        messages(sockets_[1]);
    }
}

// Outside line input the cursor keeps the terminal's own shape and stays shown, whatever
// shape the program gives it; line input ending gives the shape back at once.
TEST_F(DisplayBytesTest, TheShapeIsGivenBackAsSoonAsLineInputEnds) {
    pc::set_cursor_shape(0x20, 0);  // hidden, as a program hides it while it prints
    pc::set_cursor_position(0, 3, 3);
    std::string before = flushed();
    EXPECT_EQ(before.find(" q"), std::string::npos) << before;
    EXPECT_EQ(before.find("\x1b[?25l"), std::string::npos) << before;

    posix::display_line_input(posix::LineInput::active);
    pc::set_cursor_shape(4, 7);
    EXPECT_NE(flushed().find("\x1b[1 q"), std::string::npos);
    pc::set_cursor_shape(0x20, 0);
    EXPECT_NE(flushed().find("\x1b[?25l"), std::string::npos) << "hidden by its shape";
    pc::set_cursor_shape(4, 7);
    posix::display_line_input(posix::LineInput::ended);
    std::vector<std::string> sent = messages(sockets_[1]);
    ASSERT_EQ(sent.size(), 1u) << "written when line input ends";
    EXPECT_NE(sent[0].find("\x1b[0 q"), std::string::npos) << sent[0];
    EXPECT_NE(sent[0].find("\x1b[?25h"), std::string::npos) << sent[0];
}

// Text drawn where the cursor stands follows on as typed text does: the cursor is never
// hidden for it, and no cursor move is sent within the run.
TEST_F(DisplayBytesTest, TextDrawnAtTheCursorKeepsItShown) {
    pc::set_cursor_position(0, 7, 0);
    flushed();
    std::vector<uint16_t> square = cells_of("\xFE", 0x8F);
    std::vector<uint16_t> text = cells_of(" Files.", 0x0E);
    pc::write_cells(0, 7, 0, square.data(), 1);
    pc::set_cursor_position(0, 7, 1);
    pc::write_cells(0, 7, 1, text.data(), 7);
    pc::set_cursor_position(0, 7, 8);
    std::string sent = flushed();
    EXPECT_EQ(sent, "\x1b[0;5;97;40m■\x1b[0;93;40m Files.\x1b[0m");
}

// NO_COLOR (set and not empty): no colour or blink change, positions as ever.
// TERM=dumb: no escape sequence at all: glyphs, CR and LF, forward only.
TEST_F(DisplayBytesTest, NoColorAndDumbTerminals) {
    struct Case {
        const char* name;
        std::map<std::string, std::optional<std::string>> entries;
        std::string expected;
    };
    const Case cases[] = {
        {"NO_COLOR",
         {{"LANG", "C.UTF-8"}, {"TERM", "xterm"}, {"NO_COLOR", "1"}},
         "\x1b[1;1H\x1b[1M\x1b[24;1H\x1b[1L■ Files.\x1b[?25l\x1b[3;1Hbox\x1b[25;1H\x1b[?25h"},
        {"NO_COLOR empty: colours",
         {{"LANG", "C.UTF-8"}, {"TERM", "xterm"}, {"NO_COLOR", ""}},
         "\x1b[0;37;40m\x1b[1;1H\x1b[1M\x1b[24;1H\x1b[1L\x1b[0;5;97;40m■\x1b[0;93;40m "
         "Files.\x1b[?25l\x1b[3;1H\x1b[0;37;40mbox\x1b[25;1H\x1b[?25h\x1b[0m"},
        {"TERM=dumb, code page 437", {{"LANG", "C"}, {"TERM", "dumb"}}, "\xFE Files.\r\nbox\r\n"},
    };
    for (const Case& c : cases) {
        posix_test::TerminalEnvironment environment(c.entries);
        posix::use_terminal(sockets_[0]);
        pc::video_state();
        // A line end on the bottom row of the text area, a report there, a box far above.
        pc::scroll_up(0, 0, 23, 79, 1, 0x07);
        pc::set_cursor_position(0, 23, 0);
        std::vector<uint16_t> square = cells_of("\xFE", 0x8F);
        std::vector<uint16_t> text = cells_of(" Files.", 0x0E);
        pc::write_cells(0, 23, 0, square.data(), 1);
        pc::write_cells(0, 23, 1, text.data(), 7);
        std::vector<uint16_t> box = cells_of("box", 0x07);
        pc::write_cells(0, 2, 0, box.data(), 3);
        pc::set_cursor_position(0, 23, 8);
        posix::leave_cursor_below_output();
        EXPECT_EQ(flushed(), c.expected) << c.name;
    }
}

// ---- on a pseudo-terminal ------------------------------------------------------------

// Everything the terminal gets until it has been quiet for a while.
std::string drain(int master, int quiet_ms = 100) {
    std::string got;
    char buffer[4096];
    for (;;) {
        pollfd wait{master, POLLIN, 0};
        if (poll(&wait, 1, quiet_ms) <= 0) break;
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, static_cast<size_t>(n));
    }
    return got;
}

class DisplayTerminalTest : public ::testing::Test {
protected:
    void open_terminal(int columns, int rows) {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
        posix::use_terminal(slave_);
    }
    void TearDown() override {
        posix::use_terminal(-1);
        if (answerer_.joinable()) answerer_.join();
        if (slave_ >= 0) close(slave_);
        if (master_ >= 0) close(master_);
    }
    // Answers the first cursor query with the position.
    void answer_query_with(std::string answer) {
        answerer_ = std::thread([this, answer] {
            std::string seen;
            for (int i = 0; i < 50 && seen.find("\x1b[6n") == std::string::npos; ++i) {
                seen += drain(master_, 20);
            }
            if (write(master_, answer.data(), answer.size()) < 0) return;
        });
    }
    posix_test::TerminalEnvironment environment_;  // a UTF-8 xterm
    int master_ = -1, slave_ = -1;
    std::thread answerer_;
};

TEST_F(DisplayTerminalTest, GeometryFollowsTheTerminalsSize) {
    struct Case {
        const char* name;
        int width, height;
        int columns, rows;
    };
    const Case cases[] = {
        {"80 by 25", 80, 25, 80, 25},
        {"wider and taller", 132, 43, 80, 43},
        {"79 wide gives 40 columns", 79, 24, 40, 24},
        {"narrower than 40", 30, 10, 40, 10},
        {"one row", 80, 1, 80, 2},
    };
    for (const Case& c : cases) {
        open_terminal(c.width, c.height);
        EXPECT_EQ(pc::video_state().columns, c.columns) << c.name;
        EXPECT_EQ(pc::video_state().mode, c.columns == 80 ? 3 : 1) << c.name;
        EXPECT_EQ(pc::video_rows(), c.rows) << c.name;
        TearDown();
        master_ = slave_ = -1;
    }
}

TEST_F(DisplayTerminalTest, TheStartCursorIsAskedOfTheTerminal) {
    struct Case {
        const char* name;
        int width;
        std::string answer;
        int row, column;  // from 0, as the BIOS counts
    };
    const Case cases[] = {
        {"on the screen", 80, "\x1b[7;12R", 6, 11},
        {"an answer beyond the screen is kept on it", 100, "\x1b[30;95R", 24, 79},
    };
    for (const Case& c : cases) {
        open_terminal(c.width, 25);
        answer_query_with(c.answer);
        pc::CursorState cursor = pc::read_cursor(0);
        EXPECT_EQ(cursor.row, c.row) << c.name;
        EXPECT_EQ(cursor.column, c.column) << c.name;
        termios modes{};
        ASSERT_EQ(tcgetattr(slave_, &modes), 0);
        EXPECT_NE(modes.c_lflag & ECHO, 0u) << c.name << ": echo back on after the query";
        EXPECT_NE(modes.c_lflag & ICANON, 0u) << c.name << ": line mode back on after the query";
        TearDown();
        master_ = slave_ = -1;
    }
}

TEST_F(DisplayTerminalTest, ATerminalThatDoesNotAnswerLeavesTheCursorOnTheBottomRow) {
    open_terminal(80, 25);
    auto before = std::chrono::steady_clock::now();
    pc::CursorState cursor = pc::read_cursor(0);
    auto waited = std::chrono::steady_clock::now() - before;
    EXPECT_EQ(cursor.row, 24);
    EXPECT_EQ(cursor.column, 0);
    EXPECT_LT(waited, std::chrono::seconds(2));
    EXPECT_NE(drain(master_).find("\x1b[6n"), std::string::npos);
    // Asked once: a later read does not wait again.
    before = std::chrono::steady_clock::now();
    pc::read_cursor(0);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(100));
    termios modes{};
    ASSERT_EQ(tcgetattr(slave_, &modes), 0);
    EXPECT_NE(modes.c_lflag & ECHO, 0u);
}

TEST_F(DisplayTerminalTest, AfterACommandAnUnansweredQueryTakesTheBottomRow) {
    struct Case {
        const char* name;
        std::string start_answer;  // empty: the terminal never answers
        int start_row, start_column;
    };
    const Case cases[] = {
        {"never answered", "", 24, 0},
        {"answered at the start only", "\x1b[7;12R", 6, 11},
    };
    for (const Case& c : cases) {
        open_terminal(80, 25);
        if (!c.start_answer.empty()) answer_query_with(c.start_answer);
        pc::CursorState at_start = pc::read_cursor(0);
        EXPECT_EQ(at_start.row, c.start_row) << c.name;
        EXPECT_EQ(at_start.column, c.start_column) << c.name;
        pc::set_cursor_position(0, 9, 30);  // the program wrote up to there
        posix::flush_terminal();
        if (answerer_.joinable()) answerer_.join();
        // The command interpreter ran and printed; nobody answers now.
        pc::CursorState after = pc::read_cursor(0);
        EXPECT_EQ(after.row, 24) << c.name;
        EXPECT_EQ(after.column, 0) << c.name;
        TearDown();
        master_ = slave_ = -1;
    }
}

// Keys typed before the query or arriving with its answer are the keyboard's.
TEST_F(DisplayTerminalTest, KeysTypedAroundTheCursorQueryAreKept) {
    struct Case {
        const char* name;
        std::string terminal_sends;
        int row, column;             // the cursor read
        std::vector<uint16_t> keys;  // then read from the keyboard
    };
    const Case cases[] = {
        {"before and after the answer", "ab\x1b[7;12Rc", 6, 11, {0x1E61, 0x3062, 0x2E63}},
        {"an arrow key before the answer", "\x1b[D\x1b[3;4R", 2, 3, {0x4BE0}},
        {"no answer: every byte is a key", "xy\r", 24, 0, {0x2D78, 0x1579, 0x1C0D}},
    };
    for (const Case& c : cases) {
        open_terminal(80, 25);
        answer_query_with(c.terminal_sends);
        pc::CursorState cursor = pc::read_cursor(0);
        EXPECT_EQ(cursor.row, c.row) << c.name;
        EXPECT_EQ(cursor.column, c.column) << c.name;
        if (answerer_.joinable()) answerer_.join();
        pc::begin_key_input();
        for (uint16_t key : c.keys) {
            ASSERT_TRUE(pc::key_waiting(true)) << c.name;
            EXPECT_EQ(pc::read_key(true), key) << c.name;
        }
        EXPECT_FALSE(pc::key_waiting(true)) << c.name;
        pc::end_key_input();
        posix::discard_key_buffer();
        TearDown();
        master_ = slave_ = -1;
    }
}

TEST_F(DisplayTerminalTest, CellsBeyondANarrowTerminalAreNotDrawn) {
    open_terminal(30, 10);
    std::string row;
    for (int i = 0; i < 40; ++i) row += static_cast<char>('A' + i % 26);
    std::vector<uint16_t> cells = cells_of(row, 0x07);
    pc::write_cells(0, 0, 0, cells.data(), 40);
    pc::write_cells(0, 9, 0, cells.data(), 40);  // the bottom row
    pc::scroll_up(0, 0, 8, 39, 1, 0x07);
    posix::flush_terminal();
    std::string sent = drain(master_);
    EXPECT_NE(sent.find(row.substr(0, 30)), std::string::npos);
    EXPECT_EQ(sent.find(row.substr(0, 31)), std::string::npos);
    EXPECT_EQ(sent.find("[11;"), std::string::npos) << "nothing below the terminal";
}

TEST_F(DisplayTerminalTest, WiderTerminalsClearTheRestOfABlankedRow) {
    open_terminal(100, 25);
    pc::scroll_up(0, 0, 23, 79, 0, 0x07);
    posix::flush_terminal();
    std::string sent = drain(master_);
    EXPECT_NE(sent.find(std::string(80, ' ') + "\x1b[0m\x1b[K"), std::string::npos);
}

// DOS output to standard output on the display's terminal (a report, "*Break*") is in
// the terminal's character set too; its controls stay controls.
TEST_F(DisplayTerminalTest, DosOutputToTheTerminalIsInItsCharacterSet) {
    struct Case {
        const char* locale;
        std::string expected;
    };
    const Case cases[] = {{"C.UTF-8", "■ x\a\r\n"}, {"C", "\xFE x\a\r\n"}};
    for (const Case& c : cases) {
        posix_test::TerminalEnvironment environment({{"LANG", c.locale}, {"TERM", "xterm"}});
        open_terminal(80, 25);
        termios modes{};
        ASSERT_EQ(tcgetattr(slave_, &modes), 0);
        cfmakeraw(&modes);  // the bytes as written, no LF to CR LF
        ASSERT_EQ(tcsetattr(slave_, TCSANOW, &modes), 0);
        int standard_output = dup(1);
        dup2(slave_, 1);
        posix::use_terminal(slave_);  // standard output is probed again
        for (char byte : std::string("\xFE x\a\r\n"))
            pc::direct_console_out(static_cast<uint8_t>(byte));
        dup2(standard_output, 1);
        close(standard_output);
        EXPECT_EQ(drain(master_), c.expected) << c.locale;
        TearDown();
        master_ = slave_ = -1;
    }
}

// Where the exit leaves the terminal's cursor: column 1 of the row below the last row
// that shows the program's output, DOS output on standard output (the same terminal)
// included; on the bottom row the terminal scrolls. The last cursor move and scroll
// sent tell.
TEST_F(DisplayTerminalTest, TheExitLeavesTheCursorBelowTheLastRowShown) {
    struct Case {
        const char* name;
        int cells_row;                  // a row written through the cells, -1: none
        int cursor_row, cursor_column;  // the cursor placed then (0-based)
        std::string direct;             // then DOS output at the cursor
        bool put_back;                  // then the cursor placed on that row's column 1 again
        std::string answer;             // else, when not empty: bytes the display did not see,
                                        // and the terminal's answer when asked where it is
        std::string last_move;          // the last CUP the exit sent, "": none needed
        bool scrolls;                   // ESC D after it
    };
    const Case cases[] = {
        {"cursor already below the text", 5, 6, 0, "", false, "", "", false},
        {"cursor moved back onto the text", 5, 5, 0, "", false, "", "\x1b[7;1H", false},
        {"cursor after text on its row", 5, 5, 3, "", false, "", "\x1b[7;1H", false},
        {"DOS text after the cells' text", 5, 5, 3, "*Break*", false, "", "\x1b[7;1H", false},
        {"DOS lines below the cells' text", 5, 6, 0, "\r\nHit any key\r\n", false, "", "", false},
        {"DOS lines, then the cursor put back above them", 5, 6, 0, "\r\nHit any key\r\n", true, "",
         "\x1b[9;1H", false},
        {"DOS text on the bottom row", 5, 24, 0, "Hit any key", false, "", "\x1b[25;1H", true},
        {"DOS line end on the bottom row scrolls the cells too", 24, 24, 4, "\r\n", false, "", "",
         false},
        {"bytes unseen: the terminal is asked", 5, 2, 0, "", false, "\x1b[10;5R", "\x1b[11;1H",
         false},
        {"nothing shown: the cursor stays", -1, 5, 3, "", false, "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open_terminal(80, 25);
        int standard_output = dup(1);
        dup2(slave_, 1);  // DOS output reaches the display's terminal
        pc::video_state();
        if (c.cells_row >= 0) {
            std::vector<uint16_t> cells = cells_of("text", 0x07);
            pc::write_cells(0, static_cast<uint8_t>(c.cells_row), 0, cells.data(), 4);
        }
        pc::set_cursor_position(0, static_cast<uint8_t>(c.cursor_row),
                                static_cast<uint8_t>(c.cursor_column));
        for (char byte : c.direct) pc::direct_console_out(static_cast<uint8_t>(byte));
        if (c.put_back) pc::set_cursor_position(0, static_cast<uint8_t>(c.cursor_row), 0);
        posix::flush_terminal();
        drain(master_, 20);
        if (!c.answer.empty()) {
            posix::display_cursor_moved();
            answer_query_with(c.answer);
        }
        posix::leave_cursor_below_output();
        posix::flush_terminal();
        if (answerer_.joinable()) answerer_.join();
        dup2(standard_output, 1);
        close(standard_output);
        std::string sent = drain(master_);
        std::regex cup("\x1b\\[[0-9]+;[0-9]+H");
        std::string last_move;
        for (std::sregex_iterator at(sent.begin(), sent.end(), cup), end; at != end; ++at)
            last_move = at->str();
        EXPECT_EQ(last_move, c.last_move) << sent;
        EXPECT_EQ(sent.find(c.last_move + "\x1b"
                                          "D") != std::string::npos,
                  c.scrolls)
            << sent;
        TearDown();
        master_ = slave_ = -1;
    }
}

// ---- code page 437 -------------------------------------------------------------------

TEST(Cp437Test, GlyphsOfBytes) {
    struct Case {
        uint8_t byte;
        std::string utf8;
    };
    const Case cases[] = {
        {0x00, " "}, {0x01, "☺"}, {0x0D, "♪"}, {0x1A, "→"},      {0x1B, "←"}, {0x41, "A"},
        {0x7F, "⌂"}, {0x80, "Ç"}, {0xB3, "│"}, {0xC9, "╔"},      {0xCD, "═"}, {0xBB, "╗"},
        {0xDB, "█"}, {0xE1, "ß"}, {0xFE, "■"}, {0xFF, "\u00A0"},
    };
    for (const Case& c : cases) {
        char out[4];
        int length = posix::cp437_to_utf8(c.byte, out);
        EXPECT_EQ(std::string(out, static_cast<size_t>(length)), c.utf8) << int(c.byte);
    }
}

TEST(Cp437Test, EveryGlyphDecodesToItsByte) {
    for (int byte = 1; byte < 256; ++byte) {
        uint8_t back = 0;
        ASSERT_TRUE(posix::utf8_to_cp437(posix::cp437_codepoint(static_cast<uint8_t>(byte)), &back))
            << byte;
        EXPECT_EQ(back, byte);
    }
}

TEST(Cp437Test, ControlsAreTheirOwnByteAndForeignCodePointsHaveNone) {
    uint8_t byte = 0;
    ASSERT_TRUE(posix::utf8_to_cp437(0x1B, &byte));
    EXPECT_EQ(byte, 0x1B);
    ASSERT_TRUE(posix::utf8_to_cp437(0x7F, &byte));
    EXPECT_EQ(byte, 0x7F);
    EXPECT_FALSE(posix::utf8_to_cp437(0x20AC, &byte));  // the euro sign
    EXPECT_FALSE(posix::utf8_to_cp437(0x1F600, &byte));
}

}  // namespace
