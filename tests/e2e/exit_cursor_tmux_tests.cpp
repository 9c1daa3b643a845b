// Where the programs leave the terminal's cursor, seen in tmux: the shell's next output
// starts at column 1 of the row below the last row the program wrote on (its report, an
// error report with the end prompt, "*Break*"), the terminal scrolling when that row is
// the bottom one; nothing the program showed is overwritten.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/door_files.h"
#include "e2e/drive.h"
#include "e2e/tmux_pane.h"

namespace {

using e2e::node;
using e2e::prompt;
using e2e::shell_quoted;

// Clears the pane, then fills its first rows with numbered shell lines.
std::string shell_lines(int count) {
    return "printf '\\033[H\\033[2J'; i=1; while [ $i -le " + std::to_string(count) +
           " ]; do printf 'shell %02d\\r\\n' $i; i=$((i+1)); done; ";
}

struct ExitCase {
    const char* name;
    int shell_line_count;  // rows the shell fills first; 24: the program starts on the bottom row
    const char* environment;  // entries before the program
    const char* program;
    const char* input;       // standard input's redirection, "" for the terminal
    const char* waits_with;  // the text shown while the program waits for a key, or nullptr
    std::string last_text;   // the program's last row ...
    int last_row;            // ... where it stands at the end (1-based), 0: anywhere; the
                             // shell's line end after "after" scrolls on the bottom row
};

void PrintTo(const ExitCase& row, std::ostream* os) { *os << row.name; }

const std::string door_report = "\xE2\x96\xA0 Last Caller Added to QDNOD1 Files.";

const ExitCase exit_cases[] = {
    // Below the shell's line and the interpreter's "File not found".
    {"door_report", 1, "", "tolva", "", nullptr, door_report, 3},
    {"door_report_from_the_bottom_row", 24, "", "tolva", "", nullptr, door_report, 23},
    // No interpreter: the report comes after the screen is in use, the end prompt on the
    // bottom row; the key's line end scrolls it up a row.
    {"door_error_with_the_end_prompt_on_the_bottom_row", 24, "COMSPEC='C:\\NONE.COM'", "tolva", "",
     "Hit any key to return to system", "Hit any key to return to system", 23},
    {"set_up_break_on_redirected_input", 0, "", "tolvacfg", "< NAME.TXT", nullptr,
     prompt + "Rick*Break*", 0},
};

class ExitCursor : public ::testing::TestWithParam<ExitCase> {
protected:
    void SetUp() override {
        if (e2e::tmux_missing()) GTEST_SKIP() << "tmux is not installed";
        e2e::lay_out_door_node(
            drive_, {.door_file = toolkit::drop_file("Kari Nordmann", "Bergen, Norway")});
        drive_.write(node + "/NAME.TXT", "Rick\x03");
        drive_.write(node + "/QDINIT.BAT", "@ECHO OFF\r\n");
    }
    e2e::Drive drive_;
};

TEST_P(ExitCursor, TheShellsNextOutputGoesBelowTheProgramsLastRow) {
    const ExitCase& row = GetParam();
    e2e::TmuxPane pane(80, 25);
    // Standard error aside: only what the program shows on standard output is looked at.
    pane.type(shell_lines(row.shell_line_count) + "cd " + shell_quoted(drive_.host(node)) +
              " && DOS_DRIVE_C=" + shell_quoted(drive_.root()) + " " + row.environment + " " +
              shell_quoted(toolkit::build_path(row.program)) + " " + row.input +
              " 2>/dev/null; echo after");
    if (row.waits_with != nullptr) {
        ASSERT_TRUE(pane.wait_for_text(row.waits_with));
        pane.send_text("x");
    }
    ASSERT_TRUE(pane.wait_for_end());

    std::vector<std::string> rows = pane.rows();
    int found = -1;
    for (int i = 0; i < static_cast<int>(rows.size()); ++i)
        if (rows[i] == row.last_text) found = i;
    ASSERT_NE(found, -1) << "the program's last row is overwritten";
    ASSERT_LT(found + 1, static_cast<int>(rows.size())) << "no row below it";
    EXPECT_EQ(rows[found + 1], "after") << "the shell's output is not on the next row";
    if (row.last_row != 0) {
        EXPECT_EQ(found + 1, row.last_row);
    }
}

INSTANTIATE_TEST_SUITE_P(Tmux, ExitCursor, ::testing::ValuesIn(exit_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
