// The set-up stopped at its prompt and continued from a job-control shell (bash in a tmux
// pane): after fg the terminal is in the program's modes again, so the name typed ends
// with Enter as before the stop, and at the end the terminal has the modes it had.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "e2e/door_files.h"
#include "e2e/drive.h"
#include "e2e/tmux_pane.h"

namespace {

using e2e::shell_quoted;

constexpr int time_limit_ms = 5000;

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The process state letter of pid ('T' stopped), or 0 when it is gone.
char state_of(pid_t pid) {
    std::string stat = contents("/proc/" + std::to_string(pid) + "/stat");
    size_t end = stat.rfind(')');
    return end == std::string::npos || end + 2 >= stat.size() ? 0 : stat[end + 2];
}

// Waits until pid's state letter passes the test; false after the time limit.
template <typename Test>
bool wait_for_state(pid_t pid, Test test) {
    for (int waited = 0; waited < time_limit_ms; waited += 20) {
        if (test(state_of(pid))) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}
bool running(char state) { return state != 'T'; }
bool ended(char state) { return state == 0 || state == 'Z'; }

pid_t only_child_of(pid_t parent) {
    std::istringstream children(contents("/proc/" + std::to_string(parent) + "/task/" +
                                         std::to_string(parent) + "/children"));
    pid_t child = 0;
    children >> child;
    return child;
}

class StopContinue : public ::testing::TestWithParam<int> {};

TEST_P(StopContinue, TheNameTypedAfterFgEndsWithEnter) {
    if (e2e::tmux_missing()) GTEST_SKIP() << "tmux is not installed";
    e2e::Drive drive;
    drive.make_directory("BBS");
    e2e::TmuxPane pane(80, 25);
    std::string before = drive.host("modes-before"), after = drive.host("modes-after");
    ASSERT_TRUE(
        pane.type_and_wait("cd " + shell_quoted(drive.host("BBS")) + " && stty -g > " + before));
    // bash gives the terminal its own modes back when a job stops, as a login shell does.
    pane.send_text("exec /bin/bash --norc --noprofile");
    pane.send_key("Enter");
    pane.send_text("DOS_DRIVE_C=" + shell_quoted(drive.root()) + " " +
                   shell_quoted(toolkit::build_path("tolvacfg")));
    pane.send_key("Enter");
    ASSERT_TRUE(pane.wait_for_text(e2e::prompt));
    pid_t set_up = only_child_of(std::stoi(pane.pane("#{pane_pid}")));
    ASSERT_GT(set_up, 0);

    ASSERT_EQ(kill(set_up, GetParam()), 0);
    ASSERT_TRUE(pane.wait_for_text("Stopped")) << "the shell does not see the stop";
    pane.send_text("fg");
    pane.send_key("Enter");
    ASSERT_TRUE(wait_for_state(set_up, running));
    pane.send_text("Sam Sysop");
    pane.send_key("Enter");
    bool line_ended = wait_for_state(set_up, ended);
    if (!line_ended) kill(set_up, SIGKILL);
    EXPECT_TRUE(line_ended) << "Enter did not end the line";
    EXPECT_EQ(drive.read("BBS/SYSOP.DAT"), "Sam Sysop\r\n");
    EXPECT_EQ(drive.read("BBS/QDINIT.BAT"), "Tolva\r\n");
    ASSERT_TRUE(pane.type_and_wait("stty -g > " + after));
    EXPECT_EQ(contents(after), contents(before));
    EXPECT_FALSE(contents(before).empty());
}

INSTANTIATE_TEST_SUITE_P(Signals, StopContinue, ::testing::Values(SIGTSTP, SIGSTOP),
                         [](const auto& info) {
                             return std::string(info.param == SIGSTOP ? "sigstop" : "sigtstp");
                         });

}  // namespace
