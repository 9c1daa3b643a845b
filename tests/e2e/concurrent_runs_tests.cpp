// Runs at the same time on one drive: eight doors started together leave the display
// files as the same doors one after another would (one whole record, both files about
// the same caller, no stray bytes), and a run waiting for a key does not hold up a door
// on another node.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "e2e/door_files.h"
#include "e2e/drive.h"
#include "e2e/tmux_pane.h"

namespace {

using e2e::bbs;
using e2e::clr;
using e2e::shell_quoted;

constexpr int doors = 8;
constexpr int trials = 6;

std::string node_of(int number) { return "NODE" + std::to_string(number); }
std::string caller_of(int number) { return "Caller Number" + std::to_string(number); }

// A built program started in a directory of the drive, not waited for; input from a pipe
// the test writes (Streams::pipe_input), else /dev/null.
toolkit::RunningProgram start(const e2e::Drive& drive, const std::string& program,
                              const std::string& directory,
                              toolkit::Streams streams = toolkit::Streams::null_device) {
    toolkit::ProgramStart start = drive.start_of(program, directory);
    start.streams = streams;
    start.time_limit_seconds = 60;
    return toolkit::start_program(start);
}

// The caller named by a display file that holds exactly one whole record, else "".
std::string only_caller(const std::string& file) {
    std::string line =
        "      [0-9]{2}:[0-9]{2}:[0-9]{2}  NODE 1:(Caller Number[0-9])   "
        "From:Oslo   COM1:38400\r\n";
    auto literal = [](const std::string& text) {
        return std::regex_replace(text, std::regex("[\\[\\]]"), "\\$&") + "\r\n";
    };
    std::regex record(literal(e2e::box_top) + literal(e2e::box_side) + line +
                      literal(e2e::box_side) + literal(e2e::box_bottom));
    std::smatch match;
    if (!std::regex_match(file, match, record)) return "";
    return match[1];
}

void lay_out_nodes(const e2e::Drive& drive) {
    drive.make_directory(toolkit::display_directory);
    for (int number = 1; number <= doors; ++number) {
        drive.make_directory(node_of(number));
        drive.write(node_of(number) + "/SYSOP.DAT", e2e::sysop_line);
        drive.write(node_of(number) + "/DOOR.SYS",
                    toolkit::drop_file(caller_of(number), "Oslo", "38400"));
    }
}

TEST(ConcurrentRuns, EightDoorsAtOnceLeaveOneWholeRecordAboutOneCaller) {
    for (int trial = 0; trial < trials; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        e2e::Drive drive;
        lay_out_nodes(drive);
        std::vector<toolkit::RunningProgram> children;
        for (int number = 1; number <= doors; ++number)
            children.push_back(start(drive, "tolva", node_of(number)));
        for (toolkit::RunningProgram& child : children) {
            ASSERT_TRUE(child.started());
            EXPECT_EQ(child.finish().exit_code, 0);
        }
        std::string clr_file = drive.read(clr), bbs_file = drive.read(bbs);
        EXPECT_EQ(clr_file.find('\0'), std::string::npos) << "NUL bytes in QDNOD1.CLR";
        EXPECT_EQ(bbs_file.find('\0'), std::string::npos) << "NUL bytes in QDNOD1.BBS";
        std::string clr_caller = only_caller(clr_file), bbs_caller = only_caller(bbs_file);
        EXPECT_NE(clr_caller, "") << "QDNOD1.CLR:\n" << clr_file;
        EXPECT_NE(bbs_caller, "") << "QDNOD1.BBS:\n" << bbs_file;
        EXPECT_EQ(clr_caller, bbs_caller);
        EXPECT_EQ(drive.list(toolkit::display_directory).size(), 2u);
    }
}

// The lock is taken once per directory: a root named by two drive letters, or a drive
// inside another, never makes a run wait for itself.
TEST(ConcurrentRuns, ARootMappedAsSeveralDrivesDoesNotMakeTheDoorWaitForItself) {
    e2e::Drive drive;
    lay_out_nodes(drive);
    std::string timeout = e2e::run_shell("command -v timeout");
    while (!timeout.empty() && timeout.back() == '\n') timeout.pop_back();
    ASSERT_FALSE(timeout.empty());
    toolkit::ProgramRun result =
        drive.run(std::filesystem::relative(timeout, BUILD_DIR).string(), node_of(1), "",
                  {"DOS_DRIVE_D=" + drive.root() + "/", "DOS_DRIVE_E=" + drive.host("QD")},
                  {"10", toolkit::build_path("tolva")});
    EXPECT_EQ(result.exit_code, 0) << "124: the door waited for its own lock";
    EXPECT_EQ(only_caller(drive.read(bbs)), caller_of(1));
}

// A request for the usage or the version touches no drive, so it waits for no run that
// holds the lock; a door run in the meantime waits, and a TERM still ends it there.
TEST(ConcurrentRuns, HelpAndVersionDoNotWaitForTheLock) {
    e2e::Drive drive;
    lay_out_nodes(drive);
    int root =
        open((drive.root() + "/" + e2e::lock_file).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(root, 0);
    struct flock held {};
    held.l_type = F_WRLCK;
    ASSERT_EQ(fcntl(root, F_SETLK, &held), 0);  // another run at work
    std::string timeout = e2e::run_shell("command -v timeout");
    while (!timeout.empty() && timeout.back() == '\n') timeout.pop_back();
    ASSERT_FALSE(timeout.empty());
    std::string relative_timeout = std::filesystem::relative(timeout, BUILD_DIR).string();
    auto run_for = [&](const char* seconds, const std::vector<std::string>& arguments) {
        // A run that a TERM does not end is killed two seconds later (exit code 137).
        std::vector<std::string> words = {"-k", "2", seconds, toolkit::build_path("tolva")};
        words.insert(words.end(), arguments.begin(), arguments.end());
        return drive.run(relative_timeout, node_of(1), "", {}, words);
    };
    EXPECT_EQ(run_for("10", {"--help"}).exit_code, 0) << "124: --help waited for the lock";
    EXPECT_EQ(run_for("10", {"--version"}).exit_code, 0) << "124: --version waited";
    EXPECT_EQ(run_for("1", {}).exit_code, 124) << "0: the door did not wait for the lock; "
                                                  "137: a TERM did not end its wait";
    close(root);
    EXPECT_EQ(run_for("10", {}).exit_code, 0);
}

// The door waits for nobody but a run at work: true when it ended within ten seconds.
bool ends_soon(const e2e::Drive& drive, const std::string& directory) {
    toolkit::ProgramStart door = drive.start_of("tolva", directory);
    door.streams = toolkit::Streams::null_device;
    door.time_limit_seconds = 10;
    return !toolkit::run_program(door).timed_out;
}

// The set-up reading its name from a pipe that stays empty for a while.
TEST(ConcurrentRuns, ASetUpWaitingForRedirectedInputDoesNotHoldUpADoor) {
    e2e::Drive drive;
    lay_out_nodes(drive);
    toolkit::RunningProgram set_up =
        start(drive, "tolvacfg", node_of(2), toolkit::Streams::pipe_input);
    ASSERT_TRUE(set_up.started());
    for (int turn = 0; turn < 500 && set_up.output_so_far().find(e2e::prompt) == std::string::npos;
         ++turn)
        usleep(10 * 1000);
    ASSERT_NE(set_up.output_so_far().find(e2e::prompt), std::string::npos);

    EXPECT_TRUE(ends_soon(drive, node_of(1))) << "the door waited for the set-up's input";
    EXPECT_EQ(only_caller(drive.read(bbs)), caller_of(1));

    ASSERT_EQ(write(set_up.input(), "Sysop Sue\r\n", 11), 11);
    EXPECT_EQ(set_up.finish().exit_code, 0);
    EXPECT_EQ(drive.read(node_of(2) + "/SYSOP.DAT"), "Sysop Sue\r\n");
}

// A run kept waiting for a key at a terminal, on the same drive as a door started then.
struct WaitingRun {
    const char* name;
    const char* program;
    const char* shown;         // on the terminal when it waits
    const char* keys;          // what ends the wait
    const char* left_in_node;  // a file the run writes after its key ("" for none)
};

const WaitingRun waiting_runs[] = {
    {"set_up_at_its_name_prompt", "tolvacfg",
     "Enter YOUR Caller Name [first letter capital] :", "Sysop Sam", "SYSOP.DAT"},
    {"door_at_its_end_prompt", "tolva", "Hit any key to return to system", "x", ""},
};

class WaitingForAKey : public ::testing::TestWithParam<WaitingRun> {};

TEST_P(WaitingForAKey, DoesNotHoldUpADoorOnAnotherNode) {
    if (e2e::tmux_missing()) GTEST_SKIP() << "tmux is not installed";
    e2e::Drive drive;
    lay_out_nodes(drive);
    unlink(drive.host(node_of(2) + "/DOOR.SYS").c_str());  // a door there stops at its end prompt
    auto pane = std::make_unique<e2e::TmuxPane>(80, 25);
    pane->type("cd " + shell_quoted(drive.host(node_of(2))) +
               " && DOS_DRIVE_C=" + shell_quoted(drive.root()) + " " +
               shell_quoted(toolkit::build_path(GetParam().program)));
    ASSERT_TRUE(pane->wait_for_text(GetParam().shown));

    EXPECT_TRUE(ends_soon(drive, node_of(1))) << "the door waited for the run at its key";
    EXPECT_EQ(only_caller(drive.read(bbs)), caller_of(1));

    pane->send_text(GetParam().keys);
    pane->send_key("Enter");
    ASSERT_TRUE(pane->wait_for_end());
    if (*GetParam().left_in_node != 0) {
        EXPECT_EQ(drive.read(node_of(2) + "/" + GetParam().left_in_node), e2e::sysop_line)
            << "the run went on after its key";
    }
}

INSTANTIATE_TEST_SUITE_P(ConcurrentRuns, WaitingForAKey, ::testing::ValuesIn(waiting_runs),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
