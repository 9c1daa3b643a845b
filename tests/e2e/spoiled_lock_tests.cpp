// No run goes on without its lock: a lock file that is a directory, a FIFO or a link, one
// the run's user may not open, or one that cannot be made in a root that user may not
// write, ends every run at once with 255, a line naming the lock file and nothing done,
// also with sixteen doors at once. A lock file made ahead for the run's user is the way
// for a root the runs may not write. A lock file renamed while a run holds it is taken
// anew before the run writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/door_files.h"
#include "e2e/drive.h"
#include "support/stranger_programs.h"

namespace {

using e2e::bbs;
using e2e::clr;

constexpr int doors = 16;
constexpr int spoiled_rounds = 50;  // every run ends at its start: cheap
constexpr int working_rounds = 10;
constexpr uid_t stranger = 65534;
const std::string old_display = "the old record\r\n";

std::string node_of(int number) { return "NODE" + std::to_string(number); }
std::string caller_of(int number) { return "Caller Number" + std::to_string(number); }

void lay_out_nodes(const e2e::Drive& drive) {
    drive.make_directory(toolkit::display_directory);
    drive.write(clr, old_display);
    drive.write(bbs, old_display);
    for (int number = 1; number <= doors; ++number) {
        drive.make_directory(node_of(number));
        drive.write(node_of(number) + "/SYSOP.DAT", "Sysop Sam\r\n");
        drive.write(node_of(number) + "/DOOR.SYS",
                    toolkit::drop_file(caller_of(number), "Oslo", "38400"));
    }
}

// The caller named by a display file that holds exactly one whole record, else "".
std::string only_caller(const std::string& file) {
    auto literal = [](const std::string& text) {
        return std::regex_replace(text, std::regex("[\\[\\]]"), "\\$&") + "\r\n";
    };
    std::regex record(literal(e2e::box_top) + literal(e2e::box_side) +
                      "      [0-9]{2}:[0-9]{2}:[0-9]{2}  NODE 1:(Caller Number[0-9]+)   "
                      "From:Oslo   COM1:38400\r\n" +
                      literal(e2e::box_side) + literal(e2e::box_bottom));
    std::smatch match;
    if (!std::regex_match(file, match, record)) return "";
    return match[1];
}

std::string lock_path(const e2e::Drive& drive) { return drive.root() + "/" + e2e::lock_file; }

struct LockCase {
    const char* name;
    std::function<void(const e2e::Drive&)> spoil;
    bool as_stranger;  // the doors run as another user, who may write the display files
    bool runs;         // the doors run (else each ends with 255, nothing done)
};

void PrintTo(const LockCase& row, std::ostream* out) { *out << row.name; }

class LockForms : public ::testing::TestWithParam<LockCase> {};

// The door of that node; with strangers, their copy of it (nullptr: the build's, as root).
toolkit::RunningProgram start_door(const e2e::Drive& drive, int number,
                                   const toolkit::StrangerPrograms* strangers) {
    toolkit::ProgramStart start = drive.start_of("tolva", node_of(number));
    if (strangers != nullptr) {
        start.program = "/usr/bin/setpriv";
        start.arguments = {"--reuid=" + std::to_string(stranger),
                           "--regid=" + std::to_string(stranger), "--clear-groups",
                           strangers->path("tolva")};
    }
    start.time_limit_seconds = 60;
    return toolkit::start_program(start);
}

TEST_P(LockForms, SixteenDoorsNeverLeaveTwoCallers) {
    const LockCase& c = GetParam();
    std::optional<toolkit::StrangerPrograms> strangers;
    if (c.as_stranger) {
        strangers.emplace();
        std::string unreachable = strangers->unreachable_by(stranger);
        if (!unreachable.empty()) GTEST_SKIP() << unreachable;
    }
    for (int round = 0; round < (c.runs ? working_rounds : spoiled_rounds); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        e2e::Drive drive;
        lay_out_nodes(drive);
        if (c.as_stranger) {
            strangers->link_interpreter(drive.root());
            chmod(drive.root().c_str(), 0755);
            chmod(drive.host(toolkit::display_directory).c_str(), 0777);
            chmod(drive.host(clr).c_str(), 0666);
            chmod(drive.host(bbs).c_str(), 0666);
        }
        c.spoil(drive);
        std::vector<toolkit::RunningProgram> children;
        for (int number = 1; number <= doors; ++number)
            children.push_back(start_door(drive, number, strangers ? &*strangers : nullptr));
        for (toolkit::RunningProgram& child : children) {
            ASSERT_TRUE(child.started());
            toolkit::ProgramRun run = child.finish();
            if (c.runs) {
                EXPECT_EQ(run.exit_code, 0) << run.output << run.errors;
                continue;
            }
            EXPECT_EQ(run.exit_code, 255) << run.output << run.errors;
            EXPECT_EQ(run.output, "") << "nothing done";
            EXPECT_EQ(
                run.errors.rfind(
                    "tolva: cannot hold the lock file " + lock_path(drive) + " of drive C: ", 0),
                0u)
                << run.errors;
            EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << "one line";
        }
        std::string clr_file = drive.read(clr), bbs_file = drive.read(bbs);
        if (c.runs) {
            EXPECT_NE(only_caller(clr_file), "") << clr_file;
            EXPECT_EQ(only_caller(clr_file), only_caller(bbs_file));
        } else {
            EXPECT_EQ(clr_file, old_display);
            EXPECT_EQ(bbs_file, old_display);
        }
        EXPECT_EQ(drive.list(toolkit::display_directory).size(), 2u);
    }
}

void make_lock_file(const e2e::Drive& drive, uid_t owner, mode_t mode) {
    drive.write(e2e::lock_file, "");
    ASSERT_EQ(chown(lock_path(drive).c_str(), owner, owner), 0);
    ASSERT_EQ(chmod(lock_path(drive).c_str(), mode), 0);
}

const LockCase lock_cases[] = {
    {"a_directory", [](const e2e::Drive& d) { d.make_directory(e2e::lock_file); }, false, false},
    {"a_fifo", [](const e2e::Drive& d) { mkfifo(lock_path(d).c_str(), 0600); }, false, false},
    {"a_link_to_a_file",
     [](const e2e::Drive& d) {
         d.write("LOCK.DAT", "");
         symlink((d.root() + "/LOCK.DAT").c_str(), lock_path(d).c_str());
     },
     false, false},
    {"a_link_to_nothing",
     [](const e2e::Drive& d) { symlink((d.root() + "/NONE").c_str(), lock_path(d).c_str()); },
     false, false},
    {"unreadable_for_the_runs_user",
     [](const e2e::Drive& d) {
         chmod(d.root().c_str(), 0777);
         make_lock_file(d, 0, 0600);
     },
     true, false},
    {"none_in_a_root_the_runs_user_may_not_write", [](const e2e::Drive&) {}, true, false},
    {"made_ahead_for_the_runs_user", [](const e2e::Drive& d) { make_lock_file(d, stranger, 0600); },
     true, true},
};

INSTANTIATE_TEST_SUITE_P(SpoiledLock, LockForms, ::testing::ValuesIn(lock_cases),
                         [](const auto& info) { return std::string(info.param.name); });

bool wait_for_file(const std::string& path, int seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (access(path.c_str(), F_OK) != 0) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The door's interpreter renames the lock file away and makes a new one, which the test
// then holds: the door takes the new one before it writes, so it waits until the test
// lets go, and only then writes its record.
TEST(SpoiledLock, ALockFileRenamedWhileHeldIsTakenAnew) {
    e2e::Drive drive;
    lay_out_nodes(drive);
    drive.write("CMD.SH", "#!/bin/sh\ncd '" + drive.root() +
                              "' || exit 1\nrm -f QD/DISPLAY/QDNOD1.*\n"
                              "mv .tolva.lock .tolva.old && : > .tolva.lock && : > RENAMED\n"
                              "i=0; while [ ! -e GO ] && [ $i -lt 100 ]; do sleep 0.1; "
                              "i=$((i+1)); done\n");
    chmod(drive.host("CMD.SH").c_str(), 0755);
    toolkit::ProgramStart start = drive.start_of("tolva", node_of(1));
    start.extra_environment = {"COMSPEC=C:\\CMD.SH"};
    start.time_limit_seconds = 60;
    toolkit::RunningProgram door = toolkit::start_program(start);
    ASSERT_TRUE(door.started());
    ASSERT_TRUE(wait_for_file(drive.host("RENAMED"), 20)) << "the interpreter did not run";
    int held = open(lock_path(drive).c_str(), O_RDWR);
    ASSERT_GE(held, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(held, F_SETLK, &lock), 0);
    drive.write("GO", "");
    // While the test holds the new lock file the door makes no display file.
    EXPECT_FALSE(wait_for_file(drive.host(clr), 2)) << "the door wrote under another's lock";
    close(held);
    toolkit::ProgramRun run = door.finish();
    EXPECT_EQ(run.exit_code, 0) << run.output << run.errors;
    EXPECT_EQ(only_caller(drive.read(clr)), caller_of(1));
    EXPECT_EQ(only_caller(drive.read(bbs)), caller_of(1));
}

}  // namespace
