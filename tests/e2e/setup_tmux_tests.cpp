// The set-up typed at a real terminal: tolvacfg run in a tmux pane, the keys sent as a
// user types them, the pane read back as the user sees it.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/drive.h"

namespace {

const std::string prompt = "Enter YOUR Caller Name [first letter capital] :";

std::string run_shell(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    pclose(pipe);
    return output;
}

std::string shell_quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool tmux_missing() { return system("command -v tmux >/dev/null 2>&1") != 0; }

// One tmux server of its own with one 80x25 pane running a shell, and the set-up started
// in it on a drive of its own.
class SetupTmuxTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (tmux_missing()) GTEST_SKIP() << "tmux is not installed";
        static int count = 0;
        socket_ = "tolva-setup-" + std::to_string(getpid()) + "-" + std::to_string(++count);
        tmux("new-session -d -s t -x 80 -y 25 " + shell_quoted("env -i PS1= TERM=screen sh"));
        status_file_ = drive_.host("status");
        modes_before_ = drive_.host("modes-before");
        modes_after_ = drive_.host("modes-after");
    }
    void TearDown() override {
        if (!socket_.empty()) tmux("kill-server");
    }

    std::string tmux(const std::string& arguments) {
        return run_shell("tmux -L " + socket_ + " -f /dev/null " + arguments + " 2>/dev/null");
    }
    void send_text(const std::string& text) {
        tmux("send-keys -t t -l " + shell_quoted(text));
        settle();
    }
    void send_key(const std::string& name) {
        tmux("send-keys -t t " + name);
        settle();
    }
    static void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(150)); }

    // Starts the set-up in the shell, keeping the terminal's modes before and after it
    // and its exit status.
    void start_set_up() {
        std::string command = "cd " + shell_quoted(drive_.root()) + " && stty -g > " + modes_before_ +
                              "; DOS_DRIVE_C=" + shell_quoted(drive_.root()) + " " +
                              shell_quoted(e2e::build_path("tolvacfg")) + "; echo $? > " +
                              status_file_ + "; stty -g > " + modes_after_;
        tmux("send-keys -t t -l " + shell_quoted(command));
        tmux("send-keys -t t Enter");
    }
    // Waits until a pane row holds text; false when it does not come in time.
    bool wait_for(const std::string& text) {
        for (int i = 0; i < 100; ++i) {
            for (const std::string& line : rows())
                if (line.find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // The set-up's exit status once it has ended, -1 when it does not end in time.
    int wait_for_end() {
        for (int i = 0; i < 100; ++i) {
            std::ifstream in(status_file_);
            int status;
            if (in >> status) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));  // stty -g after
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }
    std::vector<std::string> rows() {
        std::vector<std::string> lines;
        std::istringstream in(tmux("capture-pane -p -t t"));
        std::string line;
        while (std::getline(in, line)) lines.push_back(line);
        lines.resize(25);
        return lines;
    }
    // Cursor as "row column", both from 1.
    std::string cursor() {
        std::string value = tmux("display -p -t t '#{cursor_y} #{cursor_x}'");
        int y = 0, x = 0;
        std::sscanf(value.c_str(), "%d %d", &y, &x);
        return std::to_string(y + 1) + " " + std::to_string(x + 1);
    }
    void expect_terminal_in_normal_modes() {
        EXPECT_EQ(read_file(modes_after_), read_file(modes_before_));
        EXPECT_FALSE(read_file(modes_before_).empty());
        EXPECT_EQ(tmux("display -p -t t '#{cursor_flag}'"), "1\n") << "the cursor is visible";
    }

    e2e::Drive drive_;
    std::string socket_, status_file_, modes_before_, modes_after_;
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

    std::string name = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefgh";   // 34 bytes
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
    send_text("hn");   // overwrite mode: replaces "nh"
    EXPECT_EQ(rows()[1], prompt + "John");
    send_key("Home");
    send_key("IC");    // Ins
    send_text("Mr ");
    EXPECT_EQ(rows()[1], prompt + "Mr John");
    EXPECT_EQ(cursor(), "2 51");
    send_key("C-Right");
    EXPECT_EQ(cursor(), "2 55") << "Ctrl-Right goes to the end of the last word";
    send_key("C-Left");
    EXPECT_EQ(cursor(), "2 51");
    send_key("DC");    // Del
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
