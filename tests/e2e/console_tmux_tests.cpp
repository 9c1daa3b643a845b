// The console on real terminals: the probe program (tests/programs/console_probe.cpp) run
// in tmux, where the pane shows what a user would see, and on a pseudo-terminal that never
// answers the cursor query; plus its output redirected to a file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/tmux_pane.h"
#include "support/program_run.h"

namespace {

const std::string probe = std::string(BUILD_DIR) + "/tests/console_probe";

using e2e::tmux_missing;
using Tmux = e2e::TmuxPane;

std::string row(const std::vector<std::string>& rows, size_t index) {
    return index < rows.size() ? rows[index] : std::string();
}

// Typed lines stay on the screen; the one typing the probe is cleared first so that the
// probe starts right below the shell's own lines.
const std::string clear = "printf '\\033[H\\033[2J'; ";
const std::string clear_then = clear + "printf 'shell 1\\r\\nshell 2\\r\\n'; ";

TEST(ConsoleTmuxTest, TextAppearsAtTheShellsCursorInItsColours) {
    if (tmux_missing()) GTEST_SKIP() << "tmux is not installed";
    Tmux terminal(80, 25);
    ASSERT_TRUE(terminal.type_and_wait(clear_then + probe));
    EXPECT_EQ(terminal.last_status(), 0);
    std::vector<std::string> rows = terminal.rows();
    EXPECT_EQ(row(rows, 0), "shell 1");
    EXPECT_EQ(row(rows, 1), "shell 2");
    EXPECT_EQ(row(rows, 2), "■ probe yellow");
    EXPECT_EQ(row(rows, 3), "╔═══╗");
    EXPECT_EQ(row(rows, 4), "probe end");
    EXPECT_EQ(row(rows, 24), "") << "nothing on the bottom row";

    std::vector<std::string> coloured = terminal.coloured_rows();
    // blinking bright white square, yellow on black, white on blue, grey on black
    EXPECT_NE(row(coloured, 2).find("\x1b[5m\x1b[97m\x1b[40m■"), std::string::npos)
        << row(coloured, 2);
    EXPECT_NE(row(coloured, 2).find("\x1b[93m\x1b[40m probe yellow"), std::string::npos)
        << row(coloured, 2);
    EXPECT_EQ(row(coloured, 2).find("5m probe"), std::string::npos) << "the text does not blink";
    EXPECT_NE(row(coloured, 3).find("\x1b[97m\x1b[44m╔═══╗"), std::string::npos)
        << row(coloured, 3);
    EXPECT_NE(row(coloured, 4).find("\x1b[37m\x1b[40mprobe end"), std::string::npos)
        << row(coloured, 4);

    // Left in normal modes: the cursor visible at column 1 of the next row (where the
    // shell's status line went), no scroll region left behind.
    EXPECT_EQ(terminal.pane("#{cursor_flag} #{cursor_y} #{cursor_x} #{scroll_region_upper} "
                            "#{scroll_region_lower} #{alternate_on} #{insert_flag} #{wrap_flag}"),
              "1 5 0 0 24 0 0 1");
}

TEST(ConsoleTmuxTest, AStartOnTheBottomRowScrollsTheShellsTextAndLeavesTheBottomRow) {
    if (tmux_missing()) GTEST_SKIP() << "tmux is not installed";
    Tmux terminal(80, 25);
    // 24 numbered lines leave the shell's cursor on row 25.
    ASSERT_TRUE(terminal.type_and_wait(
        clear + "i=1; while [ $i -le 24 ]; do printf 'shell %02d\\r\\n' $i; i=$((i+1)); done; " +
        probe));
    EXPECT_EQ(terminal.last_status(), 0);
    std::vector<std::string> rows = terminal.rows();
    // Four scrolls of rows 1 to 24: one at the start, one per line end but the last.
    EXPECT_EQ(row(rows, 0), "shell 05");
    EXPECT_EQ(row(rows, 19), "shell 24");
    EXPECT_EQ(row(rows, 20), "■ probe yellow");
    EXPECT_EQ(row(rows, 21), "╔═══╗");
    EXPECT_EQ(row(rows, 22), "probe end");
    EXPECT_EQ(terminal.pane("#{cursor_y} #{cursor_x}").substr(0, 2), "23");
}

TEST(ConsoleTmuxTest, ManyLinesScrollTheTextAreaOnly) {
    if (tmux_missing()) GTEST_SKIP() << "tmux is not installed";
    Tmux terminal(80, 25);
    ASSERT_TRUE(terminal.type_and_wait(clear_then + "PROBE_LINES=40 " + probe));
    EXPECT_EQ(terminal.last_status(), 0);
    std::vector<std::string> rows = terminal.rows();
    // 43 lines from row 3 on: the last line end scrolls, the cursor stays on row 24.
    EXPECT_EQ(row(rows, 0), "L21");
    EXPECT_EQ(row(rows, 19), "L40");
    EXPECT_EQ(row(rows, 20), "■ probe yellow");
    EXPECT_EQ(row(rows, 22), "probe end");
    EXPECT_EQ(row(rows, 23), "");
    EXPECT_EQ(row(rows, 24), "") << "nothing on the bottom row";
    EXPECT_EQ(terminal.pane("#{cursor_flag} #{scroll_region_upper} #{scroll_region_lower}"),
              "1 0 24");
}

TEST(ConsoleTmuxTest, NarrowTerminalsAndAResizeBetweenRunsAreSurvived) {
    if (tmux_missing()) GTEST_SKIP() << "tmux is not installed";
    Tmux terminal(30, 10);
    ASSERT_TRUE(terminal.type_and_wait(clear_then + "PROBE_LINES=12 " + probe))
        << "the probe hangs";
    EXPECT_EQ(terminal.last_status(), 0);
    std::vector<std::string> rows = terminal.rows();
    EXPECT_EQ(row(rows, 5), "■ probe yellow");
    EXPECT_EQ(row(rows, 7), "probe end");
    EXPECT_EQ(row(rows, 9), "") << "nothing on the bottom row";
    EXPECT_EQ(terminal.pane("#{cursor_flag}"), "1");

    terminal.tmux("resize-window -t t -x 100 -y 30");
    ASSERT_TRUE(terminal.type_and_wait(clear_then + probe)) << "the probe hangs after a resize";
    EXPECT_EQ(terminal.last_status(), 0);
    rows = terminal.rows();
    EXPECT_EQ(row(rows, 2), "■ probe yellow");
    EXPECT_EQ(row(rows, 4), "probe end");
}

// ---- a terminal that never answers, and no terminal at all ----------------------------

// The probe started from the build directory with the toolkit's runner.
toolkit::ProgramStart probe_start(toolkit::Streams streams) {
    toolkit::ProgramStart start;
    start.program = probe;
    start.working_directory = BUILD_DIR;
    start.streams = streams;
    start.time_limit_seconds = 10;
    return start;
}

// Runs the probe with a fresh pseudo-terminal as its controlling terminal and standard
// handles; everything it sends is read and nothing is ever answered.
toolkit::ProgramRun run_on_silent_terminal(int width, int height) {
    toolkit::ProgramStart start = probe_start(toolkit::Streams::terminal);
    start.terminal_columns = width;
    start.terminal_rows = height;
    // The terminal's character set and kind from the locale and TERM, not the test's.
    start.extra_environment = {"LANG=C.UTF-8", "TERM=xterm", "LC_ALL=", "LC_CTYPE=", "NO_COLOR="};
    return toolkit::run_program(start);
}

TEST(ConsoleSilentTerminalTest, ATerminalThatNeverAnswersTheCursorQueryIsNoHang) {
    struct Case {
        const char* name;
        int width, height;
        std::string last_row;  // the text area's bottom row, 1-based
    };
    const Case cases[] = {
        {"80 by 25", 80, 25, "24"},
        {"narrower than 40", 20, 6, "5"},
    };
    for (const Case& c : cases) {
        toolkit::ProgramRun run = run_on_silent_terminal(c.width, c.height);
        ASSERT_TRUE(!run.timed_out && run.signal == 0) << c.name << ": the probe hung or crashed";
        EXPECT_EQ(run.exit_code, 0) << c.name;
        EXPECT_LT(run.seconds, 5.0) << c.name;
        EXPECT_NE(run.output.find("\x1b[6n"), std::string::npos) << c.name;
        // Taken to be on the bottom row: the text goes on the row above, after a scroll
        // of the text area (rows deleted at its top, one inserted below it).
        EXPECT_NE(run.output.find("\x1b[1;1H\x1b[1M\x1b[" + c.last_row + ";1H\x1b[1L"),
                  std::string::npos)
            << c.name;
        EXPECT_NE(run.output.find("\x1b[0;5;97;40m■"), std::string::npos) << c.name;
        // Text drawn at the cursor: it never hides, nor changes its shape; the terminal's
        // own colours at the end.
        EXPECT_EQ(run.output.find("\x1b[?25l"), std::string::npos) << c.name;
        EXPECT_EQ(run.output.find(" q"), std::string::npos) << c.name;
        EXPECT_EQ(run.output.substr(run.output.size() - 4), "\x1b[0m") << c.name;
    }
}

TEST(ConsoleRedirectedTest, OutputToAFileIsTheBytesWithCrLfAndNoEscapes) {
    // A session of its own: no controlling terminal, so nothing at all is drawn.
    toolkit::ProgramRun run = toolkit::run_program(probe_start(toolkit::Streams::files));
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output, "\xFE probe yellow\r\n\xC9\xCD\xCD\xCD\xBB\r\nprobe end\r\n");
    EXPECT_EQ(run.errors, "");
}

}  // namespace
