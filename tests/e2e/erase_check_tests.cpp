// A display file that the interpreter did not erase is never appended to: the door ends
// with 75 before writing either file, and the hint says why the file is still there. The
// interpreter finishes its command shielded from SIGTERM and SIGHUP: a hang-up to the
// process group while it erases leaves one record, never the old one and a new one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "e2e/door_files.h"
#include "e2e/drive.h"
#include "support/stranger_programs.h"
#include "support/temp_drive.h"

namespace {

using e2e::bbs;
using e2e::clr;
using e2e::node;

const std::string old_clr = "old clr\r\n", old_bbs = "old bbs\r\n";
const std::string erase = "rm -f QD/DISPLAY/QDNOD1.*";  // as doscmd's ERASE, from the root

void lay_out_door(const e2e::Drive& drive) {
    e2e::lay_out_door_node(drive, {.old_clr = old_clr, .old_bbs = old_bbs});
}

// The interpreter as a script on the drive, run in the drive's root.
void install_interpreter(const e2e::Drive& drive, const std::string& commands) {
    drive.write("CMD.SH", "#!/bin/sh\ncd '" + drive.root() + "' || exit 1\n" + commands + "\n");
    chmod(drive.host("CMD.SH").c_str(), 0755);
}

struct LeftCase {
    const char* name;
    std::string interpreter;  // script commands; "sh": a link to /bin/sh; "doscmd": the stand-in
    bool bbs_read_only;
    std::string why;  // in the hint
};

void PrintTo(const LeftCase& row, std::ostream* out) { *out << row.name; }

class LeftByTheErase : public ::testing::TestWithParam<LeftCase> {};

TEST_P(LeftByTheErase, Gives75BeforeEitherFileIsWritten) {
    const LeftCase& c = GetParam();
    e2e::Drive drive;
    lay_out_door(drive);
    std::string comspec = "COMSPEC=C:\\CMD.SH";
    if (c.interpreter == "sh") {
        ASSERT_EQ(symlink("/bin/sh", drive.host("SH").c_str()), 0);
        comspec = "COMSPEC=C:\\SH";
    } else if (c.interpreter == "doscmd") {
        comspec = "COMSPEC=C:\\COMMAND.COM";
    } else {
        install_interpreter(drive, c.interpreter);
    }
    if (c.bbs_read_only) drive.make_read_only(bbs);
    toolkit::ProgramRun run = drive.run("tolva", node, "", {comspec});
    EXPECT_EQ(run.exit_code, 75) << run.output << run.errors;
    EXPECT_NE(run.output.find("Path/File access error in module TOLVA"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find(e2e::added), std::string::npos);
    // The file the erase took stays erased; the other keeps its old bytes.
    if (c.bbs_read_only) {
        EXPECT_FALSE(drive.exists(clr)) << drive.read(clr);
    } else {
        EXPECT_EQ(drive.read(clr), old_clr);
    }
    EXPECT_EQ(drive.read(bbs), old_bbs);
    std::string file = c.bbs_read_only ? bbs : clr;
    EXPECT_NE(run.errors.find(drive.host(file) + "): still there after the erase"),
              std::string::npos)
        << run.errors;
    EXPECT_NE(run.errors.find(c.why), std::string::npos) << run.errors;
}

const LeftCase left_cases[] = {
    {"comspec_a_link_to_the_shell", "sh", false, "ended with exit code 2"},
    {"interpreter_killed", "kill -KILL $$\n" + erase, false, "ended by signal 9 (SIGKILL)"},
    {"interpreter_doing_nothing", "exit 0", false, "the command interpreter did not erase it"},
    {"read_only_file_skipped_by_doscmd", "doscmd", true, "it is read-only"},
};

INSTANTIATE_TEST_SUITE_P(EraseCheck, LeftByTheErase, ::testing::ValuesIn(left_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The display directory a link out of the drive: the stand-in interpreter erases nothing
// there, so the door ends with 75 for the file left, and nothing out there changes.
TEST(EraseCheck, ADisplayDirectoryOutsideTheDriveIsNotErasedIn) {
    e2e::Drive drive;
    toolkit::TempDrive outside(toolkit::DriveNames::exact, "tolva-outside");
    outside.write("QDNOD1.CLR", old_clr);
    outside.write("QDNOD1.BBS", old_bbs);
    outside.write("OTHER.TXT", "kept");
    e2e::lay_out_door_node(drive);
    std::filesystem::remove_all(drive.host("QD/DISPLAY"));
    ASSERT_EQ(symlink(outside.root().c_str(), drive.host("QD/DISPLAY").c_str()), 0);
    toolkit::ProgramRun run = drive.run("tolva", node);
    EXPECT_EQ(run.exit_code, 75) << run.output << run.errors;
    EXPECT_NE(run.output.find("Path not found"), std::string::npos) << run.output;
    EXPECT_EQ(outside.read("QDNOD1.CLR"), old_clr);
    EXPECT_EQ(outside.read("QDNOD1.BBS"), old_bbs);
    EXPECT_EQ(outside.read("OTHER.TXT"), "kept");
    EXPECT_NE(run.errors.find("its directory lies outside every mapped drive"), std::string::npos)
        << run.errors;
}

// The display directory on a read-only mount: the files stay, and the hint names the
// read-only file system, not the user's permission.
TEST(EraseCheck, AReadOnlyMountIsNamedAsTheCause) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to mount";
    e2e::Drive drive;
    lay_out_door(drive);
    std::string display = drive.host("QD/DISPLAY");
    std::string quoted = "'" + display + "'";
    if (std::system(("mount --bind " + quoted + " " + quoted +
                     " 2>/dev/null && mount -o "
                     "remount,bind,ro " +
                     quoted + " " + quoted + " 2>/dev/null")
                        .c_str()) != 0) {
        std::system(("umount -l " + quoted + " 2>/dev/null").c_str());
        GTEST_SKIP() << "cannot make a read-only bind mount here";
    }
    toolkit::ProgramRun run = drive.run("tolva", node);
    std::system(("umount -l " + quoted + " 2>/dev/null").c_str());
    EXPECT_EQ(run.exit_code, 75) << run.output << run.errors;
    EXPECT_EQ(drive.read(clr), old_clr);
    EXPECT_EQ(drive.read(bbs), old_bbs);
    EXPECT_NE(run.errors.find(display + " lies on a read-only file system (EROFS)"),
              std::string::npos)
        << run.errors;
    EXPECT_EQ(run.errors.find("may not write"), std::string::npos) << run.errors;
}

// The door as another user that may write the display files but not their directory:
// the stand-in interpreter cannot erase them.
TEST(EraseCheck, ADisplayDirectoryTheDoorsUserMayNotWriteGives75) {
    toolkit::StrangerPrograms programs;
    std::string unreachable = programs.unreachable_by(65534);
    if (!unreachable.empty()) GTEST_SKIP() << unreachable;
    e2e::Drive drive;
    programs.link_interpreter(drive.root());
    lay_out_door(drive);
    chmod(drive.root().c_str(), 0755);
    // The root is not the door's to write: its lock file is made ahead, the door's user's.
    drive.write(".tolva.lock", "");
    ASSERT_EQ(chown(drive.host(".tolva.lock").c_str(), 65534, 65534), 0);
    chmod(drive.host(".tolva.lock").c_str(), 0600);
    chmod(drive.host(clr).c_str(), 0666);
    chmod(drive.host(bbs).c_str(), 0666);
    toolkit::ProgramRun run =
        drive.run(std::filesystem::relative("/usr/bin/setpriv", BUILD_DIR).string(), node, "", {},
                  {"--reuid=65534", "--regid=65534", "--clear-groups", programs.path("tolva")});
    EXPECT_EQ(run.exit_code, 75) << run.output << run.errors;
    EXPECT_EQ(drive.read(clr), old_clr);
    EXPECT_EQ(drive.read(bbs), old_bbs);
    EXPECT_NE(run.errors.find("(uid 65534), may not write " + drive.host("QD/DISPLAY")),
              std::string::npos)
        << run.errors;
}

// A TERM or HUP while the interpreter erases: it finishes (the two are blocked in it), so
// each file holds the one new record; a door that got the signal then ends by it.
TEST(EraseCheck, TheInterpreterFinishesItsEraseThroughAHangUp) {
    struct Case {
        const char* name;
        std::string to;  // whom the interpreter signals: "0" its process group, "$$" itself
        const char* signal;
        int door_signal;  // what ends the door, 0 for its normal end
    };
    const Case cases[] = {
        {"TERM to the process group", "0", "TERM", SIGTERM},
        {"HUP to the process group", "0", "HUP", SIGHUP},
        {"TERM to the interpreter alone", "$$", "TERM", 0},
    };
    for (const Case& c : cases) {
        e2e::Drive drive;
        lay_out_door(drive);
        install_interpreter(drive, std::string("kill -") + c.signal + " " + c.to + "\n" + erase);
        toolkit::ProgramRun run = drive.run("tolva", node, "", {"COMSPEC=C:\\CMD.SH"});
        EXPECT_EQ(run.signal, c.door_signal) << c.name << run.output << run.errors;
        if (c.door_signal == 0) {
            EXPECT_EQ(run.exit_code, 0) << c.name;
        }
        for (const std::string& file : {clr, bbs}) {
            std::string text = drive.read(file);
            EXPECT_EQ(text.find("old"), std::string::npos) << c.name << ": " << text;
            EXPECT_EQ(text.find("NODE 1:John Doe"), text.rfind("NODE 1:John Doe")) << c.name;
            EXPECT_NE(text.find("NODE 1:John Doe"), std::string::npos) << c.name;
        }
    }
}

}  // namespace
