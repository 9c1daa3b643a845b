// Faults around the built programs, each checked by what is left on disk: the disk
// filling up, write-protected and vanished directories, a missing interpreter, an error
// during the end sequence, termination signals and Ctrl-Break at a real terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "e2e/door_files.h"
#include "e2e/drive.h"
#include "e2e/tmux_pane.h"

namespace {

using e2e::added;
using e2e::bbs;
using e2e::clr;
using e2e::node;
using e2e::prompt;

const std::string location = "[0-9A-F]{4}:[0-9A-F]{4}";

std::string repeat(int count, char byte) { return std::string(count, byte); }

const std::string box_top = e2e::box_top + "\r\n";
const std::string box_side = e2e::box_side + "\r\n";
const std::string box_bottom = e2e::box_bottom + "\r\n";

// A drop file with one line more than the door reads.
std::string drop_file(const std::string& name, const std::string& from) {
    return toolkit::drop_file(name, from, "38400", toolkit::door_lines + 1);
}

// The node of these tests on a drive: its sysop, a drop file about the caller from Oslo.
void lay_out_node(const e2e::Drive& drive, const std::string& caller = "John Doe") {
    e2e::lay_out_door_node(drive, {.door_file = drop_file(caller, "Oslo")});
}

// The whole record about a caller, with its time as a pattern.
std::string record_pattern(const std::string& name, const std::string& from) {
    return std::regex_replace(box_top + box_side, std::regex("[\\[\\]]"), "\\$&") +
           "      [0-9]{2}:[0-9]{2}:[0-9]{2}  NODE 1:" + name + "   From:" + from +
           "   COM1:38400\r\n" +
           std::regex_replace(box_side + box_bottom, std::regex("[\\[\\]]"), "\\$&");
}

bool matches(const std::string& text, const std::string& pattern) {
    return std::regex_match(text, std::regex(pattern));
}

// The report of an error, as a pattern: CR LF, text, module, location, CR LF.
std::string report(const std::string& error, const std::string& module) {
    return "\r\n" + error + " in module " + module + " at address " + location + "\r\n";
}

bool running_as_root() { return geteuid() == 0; }

// A small file system of its own (tmpfs) mounted over a directory of a drive, for as
// long as the object lives. Needs the right to mount; mounted() tells.
class SmallDisk {
public:
    SmallDisk(const std::string& directory, const std::string& options) : directory_(directory) {
        std::string command =
            "mount -t tmpfs -o " + options + " tmpfs '" + directory_ + "' 2>/dev/null";
        mounted_ = std::system(command.c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) std::system(("umount -l '" + directory_ + "' 2>/dev/null").c_str());
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }

private:
    std::string directory_;
    bool mounted_ = false;
};

// A directory made write-protected: its write bits cleared and, since root writes into
// such a directory anyway, a read-only bind mount of it over itself.
class WriteProtected {
public:
    explicit WriteProtected(const std::string& directory) : directory_(directory) {
        chmod(directory_.c_str(), 0555);
        if (!running_as_root()) {
            protected_ = true;
            return;
        }
        std::string quoted = "'" + directory_ + "'";
        bound_ =
            std::system(("mount --bind " + quoted + " " + quoted + " 2>/dev/null").c_str()) == 0;
        protected_ =
            bound_ &&
            std::system(
                ("mount -o remount,ro,bind " + quoted + " " + quoted + " 2>/dev/null").c_str()) ==
                0;
    }
    ~WriteProtected() {
        if (bound_) std::system(("umount -l '" + directory_ + "' 2>/dev/null").c_str());
        chmod(directory_.c_str(), 0755);
    }
    WriteProtected(const WriteProtected&) = delete;
    WriteProtected& operator=(const WriteProtected&) = delete;
    bool in_effect() const { return protected_; }

private:
    std::string directory_;
    bool bound_ = false;
    bool protected_ = false;
};

// A command interpreter for COMSPEC: a shell script at the drive's root that does
// something first and then hands the command to the stand-in interpreter.
void interpreter_script(const e2e::Drive& drive, const std::string& name,
                        const std::string& before) {
    drive.write(name,
                "#!/bin/sh\n" + before + "\nexec '" + toolkit::build_path("doscmd") + "' \"$@\"\n");
    chmod(drive.host(name).c_str(), 0755);
}

class DoorFault : public ::testing::Test {
protected:
    void SetUp() override { lay_out_node(drive); }
    e2e::Drive drive;
};

// ---- the disk fills up ----------------------------------------------------------------

// The display directory is a disk with room for one page of data: the first file's
// record fits, the second file's does not.
TEST_F(DoorFault, DiskFullWhileTheRecordsAreWritten) {
    struct Case {
        const char* name;
        std::string caller;
        std::string output;  // pattern of standard output
    };
    // A name long enough that each record passes 512 bytes: the second file's first
    // block is written, and fails, before close_all; the first file's buffered rest is
    // still written by the end sequence.
    std::string long_name = "John " + repeat(600, 'D');
    Case cases[] = {
        {"records within one buffer: full at close_all", "John Doe",
         "File not found\r\n" + report("Disk full", "TOLVA   ")},
        {"records beyond one buffer: full while writing", long_name,
         "File not found\r\n" + report("Disk full", "TOLVA   ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::Drive disk_drive;
        lay_out_node(disk_drive, c.caller);
        SmallDisk disk(disk_drive.host(toolkit::display_directory), "size=4k");
        if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
        toolkit::ProgramRun result = e2e::run_door(disk_drive);
        EXPECT_EQ(result.exit_code, 61);
        EXPECT_TRUE(matches(result.output, c.output)) << result.output;
        EXPECT_TRUE(matches(disk_drive.read(clr), record_pattern(c.caller, "Oslo")))
            << "the first file holds its whole record: " << disk_drive.read(clr).size();
        EXPECT_FALSE(disk_drive.exists(bbs))
            << "the cut second file is gone: " << disk_drive.read(bbs).size();
    }
}

// A small display disk filled to every level, by bytes and by inodes: whatever the run
// ends with, each display file holds its whole record or is not there.
TEST_F(DoorFault, AtEveryFillLevelTheDisplayFilesAreWholeOrAbsent) {
    struct Disk {
        const char* options;
        int step;  // filler bytes from one level to the next
    };
    const Disk disks[] = {
        {"size=8k", 512}, {"size=8k,nr_inodes=2", 4096}, {"size=8k,nr_inodes=3", 4096}};
    std::string long_name = "John " + repeat(600, 'D');  // records beyond one buffer
    for (const Disk& disk_kind : disks) {
        for (const std::string& caller : {std::string("John Doe"), long_name}) {
            for (int filled = 0; filled <= 8192; filled += disk_kind.step) {
                SCOPED_TRACE(std::string(disk_kind.options) + ", " + std::to_string(filled) +
                             " bytes filled, caller of " + std::to_string(caller.size()));
                e2e::Drive disk_drive;
                disk_drive.make_directory(node);
                disk_drive.make_directory(toolkit::display_directory);
                disk_drive.write(node + "/SYSOP.DAT", "Sysop Sam\r\n");
                disk_drive.write(node + "/DOOR.SYS", drop_file(caller, "Oslo"));
                SmallDisk disk(disk_drive.host(toolkit::display_directory), disk_kind.options);
                if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
                if (filled > 0) {
                    std::ofstream filler(disk_drive.host(toolkit::display_directory) + "/FILL");
                    filler << repeat(filled, 'f');
                }
                toolkit::ProgramRun result = disk_drive.run("tolva", node);
                std::regex record(record_pattern(caller, "Oslo"));
                for (const std::string& file : {clr, bbs}) {
                    if (!disk_drive.exists(file)) {
                        EXPECT_NE(result.exit_code, 0) << file << " missing after a good run";
                        continue;
                    }
                    EXPECT_TRUE(std::regex_match(disk_drive.read(file), record))
                        << file << " holds " << disk_drive.read(file).size() << " bytes, exit "
                        << result.exit_code;
                }
            }
        }
    }
}

// ---- write-protected and vanished directories ------------------------------------------

TEST_F(DoorFault, WriteProtectedDisplayDirectory) {
    struct Case {
        const char* name;
        bool old_files;
    };
    Case cases[] = {{"no display files", false}, {"old display files stay", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::Drive protected_drive;
        lay_out_node(protected_drive);
        if (c.old_files) {
            protected_drive.write(clr, "old clr\r\n");
            protected_drive.write(bbs, "old bbs\r\n");
        }
        WriteProtected protection(protected_drive.host(toolkit::display_directory));
        if (!protection.in_effect()) GTEST_SKIP() << "cannot write-protect a directory here";
        toolkit::ProgramRun result = e2e::run_door(protected_drive);
        EXPECT_EQ(result.exit_code, 75);
        EXPECT_TRUE(
            matches(result.output, "(.|\r|\n)*" + report("Path/File access error", "TOLVA   ")))
            << result.output;
        if (c.old_files) {
            EXPECT_EQ(protected_drive.read(clr), "old clr\r\n");
            EXPECT_EQ(protected_drive.read(bbs), "old bbs\r\n");
        } else {
            EXPECT_TRUE(protected_drive.list(toolkit::display_directory).empty());
        }
    }
}

// The interpreter itself takes the directory away before the door opens its files.
TEST_F(DoorFault, DisplayDirectoryVanishingDuringTheEraseGives76AndCreatesNothing) {
    interpreter_script(drive, "RMCMD.SH", "rm -rf '" + drive.host("QD") + "'");
    toolkit::ProgramRun result = e2e::run_door(drive, {"COMSPEC=C:\\RMCMD.SH"});
    EXPECT_EQ(result.exit_code, 76);
    EXPECT_TRUE(matches(result.output, "(.|\r|\n)*" + report("Path not found", "TOLVA   ")))
        << result.output;
    EXPECT_FALSE(drive.exists("QD"));
    std::vector<std::string> root = drive.list("");
    std::sort(root.begin(), root.end());
    EXPECT_EQ(root, (std::vector<std::string>{e2e::lock_file, "COMMAND.COM", node, "RMCMD.SH"}));
}

// ---- the interpreter missing ------------------------------------------------------------

TEST_F(DoorFault, NoInterpreterAtTheDefaultPlaceGives5AndLeavesTheDisplayFiles) {
    drive.write(clr, "old clr\r\n");
    drive.write(bbs, "old bbs\r\n");
    ASSERT_EQ(unlink(drive.host("COMMAND.COM").c_str()), 0);
    toolkit::ProgramRun result = e2e::run_door(drive);
    EXPECT_EQ(result.exit_code, 5);
    EXPECT_TRUE(matches(result.output, report("Illegal function call", "TOLVA   ")))
        << result.output;
    EXPECT_EQ(drive.read(clr), "old clr\r\n");
    EXPECT_EQ(drive.read(bbs), "old bbs\r\n");
}

// ---- termination signals ----------------------------------------------------------------

// The interpreter sends the signal to the door while the door waits for it: the door
// still writes both records, closes its files and then ends killed by the signal.
TEST_F(DoorFault, TerminationSignalWhileTheDoorRunsStillWritesTheRecords) {
    struct Case {
        const char* name;
        const char* signal_name;
        int signal;
    };
    Case cases[] = {{"SIGTERM", "TERM", SIGTERM}, {"SIGHUP", "HUP", SIGHUP}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(drive.host(clr).c_str());
        std::remove(drive.host(bbs).c_str());
        interpreter_script(drive, "KILLCMD.SH", std::string("kill -") + c.signal_name + " $PPID");
        toolkit::ProgramRun result = e2e::run_door(drive, {"COMSPEC=C:\\KILLCMD.SH"});
        EXPECT_EQ(result.signal, c.signal);
        EXPECT_EQ(result.output, "File not found\r\n" + added);
        EXPECT_TRUE(matches(drive.read(clr), record_pattern("John Doe", "Oslo")));
        EXPECT_TRUE(matches(drive.read(bbs), record_pattern("John Doe", "Oslo")));
    }
}

// ---- an error during the end sequence ---------------------------------------------------

// QDINIT.BAT is read-only, so the set-up fails after the name was typed; the end
// sequence then writes the buffered name line to a full disk and fails once more. Each
// failure has its report; the end prompt (due only at a terminal) is not shown here.
TEST(SetupFault, DiskFullWhileTheEndSequenceWritesTheNameLine) {
    e2e::Drive drive;
    drive.make_directory("BBS");
    SmallDisk disk(drive.host("BBS"), "size=4k");
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    // The batch file takes the disk's only page.
    std::string batch = "@ECHO OFF\r\n" + repeat(4000, 'R') + "\r\n";
    drive.write("BBS/QDINIT.BAT", batch);
    drive.make_read_only("BBS/QDINIT.BAT");
    toolkit::ProgramRun result = drive.run("tolvacfg", "BBS", e2e::sysop_keys);
    EXPECT_EQ(result.exit_code, 61);  // the last report's number
    EXPECT_TRUE(matches(
        result.output,
        "File not found\r\n" + std::regex_replace(prompt, std::regex("[\\[\\]]"), "\\$&") + "\r\n" +
            report("Path/File access error", "TOLVACFG") + report("Disk full", "TOLVACFG")))
        << result.output;
    EXPECT_FALSE(drive.exists("BBS/SYSOP.DAT")) << "nothing fitted: the file made is gone";
    EXPECT_EQ(drive.read("BBS/QDINIT.BAT"), batch);
}

TEST(SetupFault, WriteProtectedOrVanishedDirectory) {
    struct Case {
        const char* name;
        bool vanish;  // else write-protected
        const char* error;
        int exit_code;
    };
    Case cases[] = {
        {"write-protected current directory", false, "Path/File access error", 75},
        {"current directory removed by the interpreter", true, "Path not found", 76},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::Drive drive;
        drive.make_directory("BBS");
        drive.write("BBS/QDINIT.BAT", "@ECHO OFF\r\n");
        std::vector<std::string> environment;
        std::unique_ptr<WriteProtected> protection;
        if (c.vanish) {
            interpreter_script(drive, "RMCMD.SH", "rm -rf '" + drive.host("BBS") + "'");
            environment.push_back("COMSPEC=C:\\RMCMD.SH");
        } else {
            protection = std::make_unique<WriteProtected>(drive.host("BBS"));
            if (!protection->in_effect()) GTEST_SKIP() << "cannot write-protect a directory";
        }
        toolkit::ProgramRun result = drive.run("tolvacfg", "BBS", e2e::sysop_keys, environment);
        EXPECT_EQ(result.exit_code, c.exit_code);
        EXPECT_TRUE(matches(result.output, "(.|\r|\n)*" + report(c.error, "TOLVACFG")))
            << result.output;
        if (c.vanish) {
            EXPECT_FALSE(drive.exists("BBS"));
            EXPECT_FALSE(drive.exists("SYSOP.DAT")) << "nothing lands in the drive's root";
        } else {
            EXPECT_FALSE(drive.exists("BBS/SYSOP.DAT"));
            EXPECT_EQ(drive.read("BBS/QDINIT.BAT"), "@ECHO OFF\r\n");
        }
    }
}

// ---- at a real terminal -----------------------------------------------------------------

// A program started in a tmux pane from a shell that records the terminal's modes before
// and after it, its process id and its exit status.
class TerminalFault : public ::testing::Test {
protected:
    void SetUp() override {
        if (e2e::tmux_missing()) GTEST_SKIP() << "tmux is not installed";
        pane = std::make_unique<e2e::TmuxPane>(80, 25);
    }

    void start(const std::string& program, const std::string& directory,
               const std::string& environment = "") {
        std::string quoted_dir = e2e::shell_quoted(drive.host(directory));
        pane->type("cd " + quoted_dir + " && stty -g > " + e2e::shell_quoted(file("before")) +
                   " && DOS_DRIVE_C=" + e2e::shell_quoted(drive.root()) + " " + environment +
                   " sh -c " +
                   e2e::shell_quoted("echo $$ > " + e2e::shell_quoted(file("pid")) + "; exec " +
                                     e2e::shell_quoted(toolkit::build_path(program))) +
                   "; s=$?; stty -g > " + e2e::shell_quoted(file("after")) + "; (exit $s)");
    }

    std::string file(const std::string& name) const { return drive.host("." + name); }

    void send_signal(int signal) {
        std::ifstream in(file("pid"));
        pid_t pid = 0;
        ASSERT_TRUE(in >> pid) << "no process id";
        ASSERT_EQ(kill(pid, signal), 0);
    }

    // The terminal as the program found it: modes, and a visible cursor.
    void expect_terminal_given_back() {
        EXPECT_EQ(drive.read(".before"), drive.read(".after")) << "terminal modes changed";
        EXPECT_FALSE(drive.read(".before").empty());
        EXPECT_EQ(pane->pane("#{cursor_flag}"), "1") << "the cursor is left hidden";
    }

    e2e::Drive drive;
    std::unique_ptr<e2e::TmuxPane> pane;
};

TEST_F(TerminalFault, TerminationSignalAtTheNamePromptEndsTheSetUpAndGivesTheTerminalBack) {
    struct Case {
        const char* name;
        int signal;
    };
    Case cases[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drive.make_directory("BBS");
        drive.write("BBS/QDINIT.BAT", "@ECHO OFF\r\n");
        pane->tmux("send-keys -t t clear Enter");
        start("tolvacfg", "BBS");
        ASSERT_TRUE(pane->wait_for_text(prompt));
        pane->send_text("Kari");
        send_signal(c.signal);
        ASSERT_TRUE(pane->wait_for_end());
        EXPECT_EQ(pane->last_status(), 128 + c.signal) << "ends as killed by the signal";
        EXPECT_TRUE(drive.exists("BBS/SYSOP.DAT"));
        EXPECT_EQ(drive.read("BBS/SYSOP.DAT"), "") << "created before the prompt, nothing typed in";
        EXPECT_EQ(drive.read("BBS/QDINIT.BAT"), "@ECHO OFF\r\n");
        expect_terminal_given_back();
    }
}

TEST_F(TerminalFault, TerminationSignalAtTheEndPromptEndsTheDoorAtOnce) {
    drive.make_directory(node);  // no SYSOP.DAT: the door fails and waits at the end prompt
    start("tolva", node);
    ASSERT_TRUE(pane->wait_for_text("Hit any key to return to system"));
    send_signal(SIGTERM);
    ASSERT_TRUE(pane->wait_for_end());
    EXPECT_EQ(pane->last_status(), 128 + SIGTERM);
    expect_terminal_given_back();
}

TEST_F(TerminalFault, TerminationSignalWhileTheDoorRunsGivesTheTerminalBack) {
    lay_out_node(drive);
    interpreter_script(drive, "KILLCMD.SH", "kill -TERM $PPID");
    start("tolva", node, "COMSPEC='C:\\KILLCMD.SH'");
    ASSERT_TRUE(pane->wait_for_end());
    EXPECT_EQ(pane->last_status(), 128 + SIGTERM);
    EXPECT_TRUE(matches(drive.read(clr), record_pattern("John Doe", "Oslo")));
    EXPECT_TRUE(matches(drive.read(bbs), record_pattern("John Doe", "Oslo")));
    EXPECT_TRUE(pane->wait_for_text("\xE2\x96\xA0 Last Caller Added to QDNOD1 Files."));
    expect_terminal_given_back();
}

// Ctrl-Break (SIGINT while the line is read) in the middle of typing a name.
TEST_F(TerminalFault, CtrlBreakInTheMiddleOfTypingBreaksAfterTheTypedText) {
    drive.make_directory("BBS");
    drive.write("BBS/QDINIT.BAT", "@ECHO OFF\r\n");
    start("tolvacfg", "BBS");
    ASSERT_TRUE(pane->wait_for_text(prompt));
    pane->send_text("Kari Nord");
    pane->send_key("Left");
    pane->send_key("Left");
    send_signal(SIGINT);
    ASSERT_TRUE(pane->wait_for_text("Hit any key to return to system"));
    std::vector<std::string> rows = pane->rows();
    EXPECT_EQ(rows[1], prompt + "Kari Nord*Break*") << "after the text, not at the cursor";
    EXPECT_EQ(rows[2], "Hit any key to return to system");
    pane->send_text("x");
    ASSERT_TRUE(pane->wait_for_end());
    EXPECT_EQ(pane->last_status(), 0);
    EXPECT_EQ(drive.read("BBS/SYSOP.DAT"), "");
    EXPECT_EQ(drive.read("BBS/QDINIT.BAT"), "@ECHO OFF\r\n");
    expect_terminal_given_back();
}

}  // namespace
