// The terminal's modes when a mode change fails: each change that the programs make
// (raw mode for the cursor query, for line input and for the end prompt, and each
// give-back) failed in turn through strace's fault injection, at a real terminal (tmux).
// The program must still end, and leave the terminal in the modes it found.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/door_files.h"
#include "e2e/drive.h"
#include "e2e/strace_run.h"
#include "e2e/tmux_pane.h"

namespace {

using e2e::node;
using e2e::prompt;
using e2e::shell_quoted;
using e2e::strace_path;
using e2e::untraced_leak_checks;

// Each tcsetattr (ioctl TCSETS, TCSETSW or TCSETSF) of a traced run named for what it
// does (the cursor query at the start, the end prompt's by its flush): "enter query", "leave
// query", "enter line input", "leave line input", "enter end prompt", "leave end prompt"; with its
// place among all the run's ioctl calls, from 1.
struct ModeChange {
    std::string label;
    int ioctl_number;
};

std::vector<ModeChange> mode_changes(const std::string& log) {
    std::vector<ModeChange> changes;
    std::istringstream in(log);
    std::string line, owner;
    int number = 0;
    const std::regex set_re(R"(\bTCSETS[WF]?\b)");
    const std::regex lflag_re(R"(c_lflag=([A-Z0-9|]*))");
    while (std::getline(in, line)) {
        if (line.rfind("ioctl(", 0) != 0) continue;
        ++number;
        if (!std::regex_search(line, set_re)) continue;
        std::smatch flags;
        std::string lflag =
            std::regex_search(line, flags, lflag_re) ? "|" + flags[1].str() + "|" : "";
        if (lflag.find("|ICANON|") != std::string::npos) {
            changes.push_back({"leave " + owner, number});
            continue;
        }
        // The raw mode is the same for all three: the query comes first, at the start.
        if (line.find("TCSETSF") != std::string::npos)
            owner = "end prompt";
        else if (changes.empty())
            owner = "query";
        else
            owner = "line input";
        changes.push_back({"enter " + owner, number});
    }
    return changes;
}

struct FaultCase {
    const char* name;
    const char* program;  // "tolvacfg": types a name; "tolva": fails, Enter at its end prompt
    const char* change;   // the first mode change with this label fails ...
    const char* error;    // ... once, with this error
};

void PrintTo(const FaultCase& row, std::ostream* os) { *os << row.name; }

const FaultCase fault_cases[] = {
    {"query_give_back_interrupted", "tolvacfg", "leave query", "EINTR"},
    {"query_give_back_fails", "tolvacfg", "leave query", "EIO"},
    {"line_input_give_back_interrupted", "tolvacfg", "leave line input", "EINTR"},
    {"line_input_give_back_fails", "tolvacfg", "leave line input", "EIO"},
    {"raw_mode_for_line_input_interrupted", "tolvacfg", "enter line input", "EINTR"},
    // The line is read in line mode: the terminal turns Enter into LF, taken as Enter.
    {"raw_mode_for_line_input_fails", "tolvacfg", "enter line input", "EIO"},
    {"end_prompt_give_back_interrupted", "tolva", "leave end prompt", "EINTR"},
    {"end_prompt_give_back_fails", "tolva", "leave end prompt", "EIO"},
    // The end prompt waits in line mode, where Enter is the key that ends the wait.
    {"raw_mode_for_end_prompt_fails", "tolva", "enter end prompt", "EIO"},
};

class TerminalModeFault : public ::testing::TestWithParam<FaultCase> {
protected:
    void SetUp() override {
        strace_ = strace_path();
        if (strace_.empty()) GTEST_SKIP() << "strace is not installed";
        if (e2e::tmux_missing()) GTEST_SKIP() << "tmux is not installed";
        drive_.make_directory(node);
        drive_.write(node + "/QDINIT.BAT", "@ECHO OFF\r\n");
    }

    std::string file(const std::string& name) const { return drive_.host(node + "/." + name); }

    // The program under strace in a fresh pane, the terminal's modes recorded before and
    // after it; the keys a user types for it. False when it does not end in time.
    bool run(const FaultCase& row, const std::string& inject) {
        e2e::TmuxPane pane(80, 25);
        std::string traced = shell_quoted(strace_) + " -o " + shell_quoted(file("log")) +
                             " -e trace=ioctl " + inject + " -E " +
                             shell_quoted(untraced_leak_checks()) + " " +
                             shell_quoted(toolkit::build_path(row.program));
        pane.type("cd " + shell_quoted(drive_.host(node)) + " && stty -g > " +
                  shell_quoted(file("before")) + " && DOS_DRIVE_C=" + shell_quoted(drive_.root()) +
                  " " + traced + "; s=$?; stty -g > " + shell_quoted(file("after")) +
                  "; (exit $s)");
        bool set_up = std::string(row.program) == "tolvacfg";
        if (!pane.wait_for_text(set_up ? prompt : "Hit any key to return to system")) return false;
        if (set_up) pane.send_text("Kari");
        pane.send_key("Enter");
        if (!pane.wait_for_end()) return false;
        status_ = pane.last_status();
        return true;
    }

    std::string strace_;
    e2e::Drive drive_;
    int status_ = -1;
};

TEST_P(TerminalModeFault, TheProgramEndsAndGivesTheTerminalItsModesBack) {
    const FaultCase& row = GetParam();
    if (std::string(row.program) == "tolvacfg") drive_.write(node + "/SYSOP.DAT", "Old\r\n");
    ASSERT_TRUE(run(row, "")) << "the untouched run does not end";
    int number = 0;
    for (const ModeChange& change : mode_changes(drive_.read(node + "/.log")))
        if (number == 0 && change.label == row.change) number = change.ioctl_number;
    ASSERT_NE(number, 0) << "no mode change \"" << row.change << "\" in:\n"
                         << drive_.read(node + "/.log");

    if (std::string(row.program) == "tolvacfg") drive_.write(node + "/SYSOP.DAT", "Old\r\n");
    drive_.write(node + "/QDINIT.BAT", "@ECHO OFF\r\n");
    ASSERT_TRUE(run(
        row, "-e inject=ioctl:error=" + std::string(row.error) + ":when=" + std::to_string(number)))
        << "the program hangs";
    EXPECT_NE(drive_.read(node + "/.log").find("(INJECTED)"), std::string::npos);
    EXPECT_EQ(drive_.read(node + "/.after"), drive_.read(node + "/.before"))
        << "terminal modes changed";
    EXPECT_FALSE(drive_.read(node + "/.before").empty());
    if (std::string(row.program) == "tolvacfg") {
        EXPECT_EQ(status_, 0);
        EXPECT_EQ(drive_.read(node + "/SYSOP.DAT"), "Kari\r\n") << "Enter ended the name";
        EXPECT_EQ(drive_.read(node + "/QDINIT.BAT"), "@ECHO OFF\r\nTolva\r\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Strace, TerminalModeFault, ::testing::ValuesIn(fault_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
