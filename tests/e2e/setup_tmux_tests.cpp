// The set-up typed at a real terminal: tolvacfg run in a tmux pane, the keys sent as a
// user types them, the pane read back as the user sees it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/door_files.h"
#include "e2e/drive.h"
#include "e2e/tmux_pane.h"

namespace {

using e2e::prompt;
using e2e::shell_quoted;

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// An 80x25 pane running a shell, and the set-up started in it on a drive of its own.
class SetupTmuxTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (e2e::tmux_missing()) GTEST_SKIP() << "tmux is not installed";
        pane_ = std::make_unique<e2e::TmuxPane>(80, 25);
        status_file_ = drive_.host("status");
        modes_before_ = drive_.host("modes-before");
        modes_after_ = drive_.host("modes-after");
    }

    std::string tmux(const std::string& arguments) { return pane_->tmux(arguments); }
    void send_text(const std::string& text) { pane_->send_text(text); }
    void send_key(const std::string& name) { pane_->send_key(name); }
    bool wait_for(const std::string& text) { return pane_->wait_for_text(text); }
    std::vector<std::string> rows() { return pane_->rows(); }
    std::string cursor() { return pane_->cursor(); }

    // Starts the set-up in the shell, keeping the terminal's modes before and after it
    // and its exit status.
    void start_set_up() {
        pane_->type("cd " + shell_quoted(drive_.root()) + " && stty -g > " + modes_before_ +
                    "; DOS_DRIVE_C=" + shell_quoted(drive_.root()) + " " +
                    shell_quoted(toolkit::build_path("tolvacfg")) + "; echo $? > " + status_file_ +
                    "; stty -g > " + modes_after_);
    }
    // The set-up's exit status once it has ended, -1 when it does not end in time.
    int wait_for_end() {
        if (!pane_->wait_for_end(5)) return -1;
        std::ifstream in(status_file_);
        int status = -1;
        in >> status;
        return status;
    }
    void expect_terminal_in_normal_modes() {
        EXPECT_EQ(read_file(modes_after_), read_file(modes_before_));
        EXPECT_FALSE(read_file(modes_before_).empty());
        EXPECT_EQ(pane_->pane("#{cursor_flag}"), "1") << "the cursor is visible";
    }

    e2e::Drive drive_;
    std::unique_ptr<e2e::TmuxPane> pane_;
    std::string status_file_, modes_before_, modes_after_;
};

TEST_F(SetupTmuxTest, TheNameIsTypedRightAfterThePromptAndWrapsAtColumn80) {
    start_set_up();
    ASSERT_TRUE(wait_for(prompt)) << "the prompt does not appear";
    std::vector<std::string> screen = rows();
    // The cleared screen: the interpreter's message about the missing file, then the prompt.
    EXPECT_EQ(screen[0], "File not found");
    EXPECT_EQ(screen[1], prompt);
    for (int i = 2; i < 25; ++i) EXPECT_EQ(screen[i], "") << "row " << i + 1;
    EXPECT_EQ(cursor(), "2 48") << "typing starts in column 48";

    std::string name = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefgh";  // 34 bytes
    send_text(name);
    screen = rows();
    EXPECT_EQ(screen[1], prompt + name.substr(0, 33));
    EXPECT_EQ(screen[2], "h") << "the 34th byte goes to column 1 of the next row";
    EXPECT_EQ(cursor(), "3 2");

    send_key("BSpace");
    EXPECT_EQ(rows()[2], "");
    EXPECT_EQ(cursor(), "3 1");
    send_key("Home");
    EXPECT_EQ(cursor(), "2 48");
    send_key("Enter");
    EXPECT_EQ(wait_for_end(), 0);
    EXPECT_EQ(drive_.read("SYSOP.DAT"), name.substr(0, 33) + "\r\n");
    EXPECT_EQ(drive_.read("QDINIT.BAT"), "Tolva\r\n");
    expect_terminal_in_normal_modes();
}

TEST_F(SetupTmuxTest, EditingKeysChangeTheLineOnTheScreen) {
    start_set_up();
    ASSERT_TRUE(wait_for(prompt));
    send_text("xyz");
    send_key("Escape");
    EXPECT_EQ(rows()[1], prompt) << "Esc clears the line and its cells";
    EXPECT_EQ(cursor(), "2 48");
    send_text("Jonh");
    send_key("Left");
    send_key("Left");
    send_text("hn");  // overwrite mode: replaces "nh"
    EXPECT_EQ(rows()[1], prompt + "John");
    send_key("Home");
    send_key("IC");  // Ins
    send_text("Mr ");
    EXPECT_EQ(rows()[1], prompt + "Mr John");
    EXPECT_EQ(cursor(), "2 51");
    send_key("C-Right");
    EXPECT_EQ(cursor(), "2 55") << "Ctrl-Right goes to the end of the last word";
    send_key("C-Left");
    EXPECT_EQ(cursor(), "2 51");
    send_key("DC");  // Del
    send_key("F1");
    EXPECT_EQ(rows()[1], prompt + "Mr ohn");
    send_key("End");
    send_text("!");
    send_key("Enter");
    EXPECT_EQ(wait_for_end(), 0);
    EXPECT_EQ(drive_.read("SYSOP.DAT"), "Mr ohn!\r\n");
    expect_terminal_in_normal_modes();
}

TEST_F(SetupTmuxTest, CtrlCShowsBreakAfterTheTextThenTheEndPrompt) {
    start_set_up();
    ASSERT_TRUE(wait_for(prompt));
    send_text("Sysop");
    send_key("Left");
    send_key("Left");
    send_key("C-c");
    ASSERT_TRUE(wait_for("Hit any key to return to system"));
    std::vector<std::string> screen = rows();
    EXPECT_EQ(screen[1], prompt + "Sysop*Break*");
    EXPECT_EQ(screen[2], "Hit any key to return to system");
    send_text("x");
    EXPECT_EQ(wait_for_end(), 0);
    EXPECT_TRUE(drive_.exists("SYSOP.DAT"));
    EXPECT_EQ(drive_.read("SYSOP.DAT"), "") << "created before the prompt, nothing written";
    EXPECT_FALSE(drive_.exists("QDINIT.BAT"));
    expect_terminal_in_normal_modes();
}

}  // namespace
