// A wait for the interpreter that fails (strace's fault injection on the door's wait4):
// the door goes on only once the interpreter has ended, so the erase it asked for can
// never take the records written after it; a wait that cannot be made at all is a failed
// start, and the interpreter is stopped before it touches the display files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>

#include "e2e/door_files.h"
#include "e2e/drive.h"
#include "e2e/strace_run.h"

namespace {

using e2e::bbs;
using e2e::clr;
using e2e::node;

// An interpreter that takes its time before the erase and leaves DONE when it has ended.
const std::string slow_interpreter = "SLOWCMD.SH";

struct WaitFault {
    const char* name;
    const char* injection;  // strace's inject= for wait4
    bool door_goes_on;      // false: the start fails, the old files stay
};

const WaitFault wait_faults[] = {
    {"interrupted_once", "wait4:error=EINTR:when=1", true},
    {"invalid_once", "wait4:error=EINVAL:when=1", true},
    {"no_child_once_while_it_runs", "wait4:error=ECHILD:when=1", true},
    {"never_possible", "wait4:error=EINVAL:when=1+", false},
};

class DoorWaitFault : public ::testing::TestWithParam<WaitFault> {
protected:
    void SetUp() override {
        strace = e2e::strace_path();
        if (strace.empty()) GTEST_SKIP() << "strace is not installed";
        e2e::lay_out_door_node(drive, {.old_clr = "old clr\r\n", .old_bbs = "old bbs\r\n"});
        drive.write(slow_interpreter, "#!/bin/sh\nsleep 1\n'" + toolkit::build_path("doscmd") +
                                          "' \"$@\"\ntouch \"$(dirname \"$0\")/DONE\"\n");
        chmod(drive.host(slow_interpreter).c_str(), 0755);
    }

    // Waits up to seconds for the interpreter's DONE.
    bool interpreter_ended(int seconds) const {
        for (int turn = 0; turn < seconds * 20; ++turn) {
            if (drive.exists("DONE")) return true;
            usleep(50 * 1000);
        }
        return false;
    }

    std::string strace;
    e2e::Drive drive;
};

TEST_P(DoorWaitFault, TheDoorGoesOnOnlyAfterTheInterpreter) {
    std::string relative = std::filesystem::relative(strace, BUILD_DIR).string();
    toolkit::ProgramRun result =
        drive.run(relative, node, "", {"COMSPEC=C:\\" + slow_interpreter},
                  {"-qq", "-o", "/dev/null", "-e", "trace=wait4", "-e",
                   std::string("inject=") + GetParam().injection, "-E", e2e::untraced_leak_checks(),
                   toolkit::build_path("tolva")});

    if (GetParam().door_goes_on) {
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_TRUE(drive.exists("DONE")) << "the interpreter has ended when the door ends";
        interpreter_ended(3);
        EXPECT_NE(result.output.find(e2e::added), std::string::npos) << result.output;
        for (const std::string& file : {clr, bbs}) {
            ASSERT_TRUE(drive.exists(file)) << file << " erased after the door wrote it";
            EXPECT_NE(drive.read(file).find("NODE 1:John Doe   From:Oslo"), std::string::npos)
                << file;
        }
    } else {
        EXPECT_NE(result.output.find("Illegal function call"), std::string::npos) << result.output;
        EXPECT_FALSE(interpreter_ended(2)) << "the interpreter was stopped";
        EXPECT_EQ(drive.read(clr), "old clr\r\n");
        EXPECT_EQ(drive.read(bbs), "old bbs\r\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Door, DoorWaitFault, ::testing::ValuesIn(wait_faults),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
