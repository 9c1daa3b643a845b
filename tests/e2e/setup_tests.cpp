// The set-up run end to end on a temporary drive C with the name on a redirected
// standard input: sysop.dat and QDINIT.BAT byte for byte, the failures, and the door
// recognising the sysop that the set-up stored.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e/door_files.h"
#include "e2e/drive.h"
#include "e2e/start_line_cases.h"

namespace {

// The path is relative to the drive's root and has to exist before a run can start in it, so SetUp
// and the table test each create it first.
const std::string directory = "BBS";  // the working directory of every run
const std::string sysop_file = "BBS/SYSOP.DAT";
const std::string batch_file = "BBS/QDINIT.BAT";
using e2e::prompt;

class SetupRun : public ::testing::Test {
protected:
    void SetUp() override { drive.make_directory(directory); }

    // Every call works on the fixture's one drive, so a second call in the same test meets the
    // files the first one left behind.
    toolkit::ProgramRun set_up(const std::string& input) {
        return drive.run("tolvacfg", directory, input);
    }

    e2e::Drive drive;
};

TEST_F(SetupRun, StoresTheNameAndAppendsTheStartLine) {
    struct Case {
        const char* name;
        std::string batch_before;  // "-": no QDINIT.BAT
        std::string input;
        std::string sysop_after;
        std::string batch_after;
    };
    const Case cases[] = {
        {"first run: both files created", "-", "Sysop\r", "Sysop\r\n", "Tolva\r\n"},
        {"Enter at once stores CR LF only", "-", "\r", "\r\n", "Tolva\r\n"},
        {"blanks, commas and case kept", "-", " Doe, john \r", " Doe, john \r\n", "Tolva\r\n"},
        {"editing bytes act on the line", "-", "Jonh\b\bhn\r", "John\r\n", "Tolva\r\n"},
        {"LF after the CR is never read", "-", "Sysop\r\n", "Sysop\r\n", "Tolva\r\n"},
        {"appended after the batch file's lines", "@echo off\r\nqd\r\n", "A\r", "A\r\n",
         "@echo off\r\nqd\r\nTolva\r\n"},
        {"written over a closing Ctrl-Z", "@echo off\r\n\x1a", "A\r", "A\r\n",
         "@echo off\r\nTolva\r\n"},
        {"a 255-byte name; the bytes beyond are refused", "-", std::string(300, 'n') + "\r",
         std::string(255, 'n') + "\r\n", "Tolva\r\n"},
    };
    for (const Case& c : cases) {
        e2e::Drive fresh;
        fresh.make_directory(directory);
        if (c.batch_before != "-") fresh.write(batch_file, c.batch_before);
        toolkit::ProgramRun run = fresh.run("tolvacfg", directory, c.input);
        EXPECT_EQ(run.exit_code, 0) << c.name;
        EXPECT_EQ(fresh.read(sysop_file), c.sysop_after) << c.name;
        EXPECT_EQ(fresh.read(batch_file), c.batch_after) << c.name;
    }
}

// The start line on a line of its own, and only where no line starts the door; on Linux
// a line end of LF alone ends a line too.
TEST_F(SetupRun, AddsTheStartLineOnlyWhereNoLineStartsTheDoor) {
    std::vector<e2e::StartLineCase> cases = e2e::start_line_cases();
    cases.push_back({"a last line ended by LF alone", "qd\n", "qd\nTolva\r\n"});
    cases.push_back({"a start line in LF text", "qd\ntolva\n", "qd\ntolva\n"});
    for (const e2e::StartLineCase& c : cases) {
        e2e::Drive fresh;
        fresh.make_directory(directory);
        fresh.write(batch_file, c.before);
        toolkit::ProgramRun run = fresh.run("tolvacfg", directory, "A\r");
        EXPECT_EQ(run.exit_code, 0) << c.name;
        EXPECT_EQ(fresh.read(sysop_file), "A\r\n") << c.name;
        EXPECT_EQ(fresh.read(batch_file), c.after) << c.name;
    }
}

TEST_F(SetupRun, RedirectedOutputGetsTheInterpretersMessageThePromptAndALineEnd) {
    toolkit::ProgramRun run = set_up("Sysop\r");
    EXPECT_EQ(run.exit_code, 0);
    // doscmd reports the missing sysop.dat of a first run before the prompt.
    EXPECT_EQ(run.output, "File not found\r\n" + prompt + "\r\n");
}

TEST_F(SetupRun, ASecondRunKeepsOnlyTheSecondNameAndOneStartLine) {
    ASSERT_EQ(set_up("First\r").exit_code, 0);
    toolkit::ProgramRun second = set_up("Second\r");
    EXPECT_EQ(second.exit_code, 0);
    EXPECT_EQ(drive.read(sysop_file), "Second\r\n");
    EXPECT_EQ(drive.read(batch_file), "Tolva\r\n");
    EXPECT_EQ(second.output, prompt + "\r\n") << "the old sysop.dat was there to erase";
}

TEST_F(SetupRun, AnOldSysopFileInLowerCaseIsReplaced) {
    drive.write("BBS/sysop.dat", "Old name\r\n");
    ASSERT_EQ(set_up("New\r").exit_code, 0);
    std::vector<std::string> names = drive.list(directory);
    // On a case-sensitive host both spellings can stand side by side, so the directory listing is
    // counted: a leftover lower-case file would make it 2.
    int sysop_files = 0;
    for (const std::string& name : names)
        if (name == "sysop.dat" || name == "SYSOP.DAT") ++sysop_files;
    EXPECT_EQ(sysop_files, 1);
    EXPECT_EQ(drive.read(sysop_file), "New\r\n");
}

TEST_F(SetupRun, InputEndingBeforeACrGives62NoSysopFileAndAnUnchangedBatchFile) {
    drive.write(batch_file, "@echo off\r\n");
    toolkit::ProgramRun run = set_up("Sysop");
    EXPECT_EQ(run.exit_code, 62);
    EXPECT_NE(run.output.find(prompt + "\r\nInput past end of file in module TOLVACFG at address "),
              std::string::npos)
        << run.output;
    EXPECT_FALSE(drive.exists(sysop_file)) << "the empty file it made is removed";
    EXPECT_EQ(drive.read(batch_file), "@echo off\r\n");
}

TEST_F(SetupRun, EmptyInputGives62AndCreatesNoBatchFile) {
    toolkit::ProgramRun run = set_up("");
    EXPECT_EQ(run.exit_code, 62);
    EXPECT_NE(run.output.find("Input past end of file"), std::string::npos) << run.output;
    EXPECT_EQ(drive.read(sysop_file), "");
    EXPECT_FALSE(drive.exists(batch_file));
}

TEST_F(SetupRun, CtrlCOnTheInputBreaksWithSysopFileEmpty) {
    drive.write(batch_file, "qd\r\n");
    // The hex escape ends at "o", which is no hex digit; a letter from a to f there would be taken
    // into the escape.
    toolkit::ProgramRun run = set_up("Sys\x03op\r");
    EXPECT_EQ(run.exit_code, 0);
    // "*Break*" is 7 bytes long, so this compares the very end of the output, with no line end
    // after it.
    EXPECT_EQ(run.output.substr(run.output.size() - 7), "*Break*") << run.output;
    EXPECT_EQ(drive.read(sysop_file), "");
    EXPECT_EQ(drive.read(batch_file), "qd\r\n");
}

// The name is written before the batch file is opened for appending, so a failure there comes too
// late to undo it.
TEST_F(SetupRun, AReadOnlyBatchFileGives75AndTheNameIsStillStored) {
    drive.write(batch_file, "qd\r\n");
    drive.make_read_only(batch_file);
    toolkit::ProgramRun run = set_up("Sysop\r");
    EXPECT_EQ(run.exit_code, 75);
    EXPECT_NE(run.output.find("\r\nPath/File access error in module TOLVACFG at address "),
              std::string::npos)
        << run.output;
    EXPECT_EQ(drive.read(sysop_file), "Sysop\r\n");
    EXPECT_EQ(drive.read(batch_file), "qd\r\n");
}

// ---- the set-up and the door on one drive ------------------------------------------

const std::string caller_from = "Helsinki, Finland";

TEST_F(SetupRun, TheDoorRecognisesTheSysopThatTheSetUpStored) {
    // The door is a separate program from the set-up, so a build without it skips this test
    // instead of failing it.
    if (access(toolkit::build_path("tolva").c_str(), X_OK) != 0)
        GTEST_SKIP() << "no door program built";
    // The door reads C:SYSOP.dat and C:DOOR.SYS in drive C's current directory.
    ASSERT_EQ(set_up("Sysop Name\r").exit_code, 0);
    drive.make_directory(toolkit::display_directory);
    drive.write(e2e::bbs, "old record\r\n");

    // The name must match the stored line without its CR LF for the door to take the caller as the
    // sysop.
    drive.write("BBS/DOOR.SYS", toolkit::drop_file("Sysop Name", caller_from));
    toolkit::ProgramRun sysop = drive.run("tolva", directory);
    EXPECT_EQ(sysop.exit_code, 0);
    EXPECT_NE(sysop.output.find("SYSOP Called Local...No Addition"), std::string::npos)
        << sysop.output;
    EXPECT_EQ(drive.read(e2e::bbs), "old record\r\n");

    // Only the caller's name changes between the two door runs; the stored sysop name and the
    // place stay the same, so the different outcome comes from the name comparison.
    drive.write("BBS/DOOR.SYS", toolkit::drop_file("Other Caller", caller_from));
    toolkit::ProgramRun caller = drive.run("tolva", directory);
    EXPECT_EQ(caller.exit_code, 0);
    EXPECT_NE(caller.output.find("Last Caller Added to QDNOD1 Files."), std::string::npos)
        << caller.output;
    EXPECT_NE(drive.read(e2e::bbs).find("Other Caller"), std::string::npos);
}

// A working directory that DOS cannot name: the erase by the host's working directory and
// the create by DOS path would name different files, so the set-up refuses before its
// erase; the old sysop file keeps the sysop's name.
TEST(SetupWorkingDirectory, WithNoDosNameIsRefusedBeforeTheErase) {
    struct Case {
        const char* name;
        std::string directory;
        int exit_code;
        const char* why;  // in the line on standard error
    };
    const Case cases[] = {
        {"a backslash in a name", "NO\\DE", 68, "a name in it holds a '\\'"},
        {"longer than a DOS path", std::string(70, 'L') + "/" + std::string(70, 'M'), 68,
         "too long for the DOS paths"},
        {"within a DOS path, a file name too long to add",
         std::string(60, 'L') + "/" + std::string(55, 'M'), 64, "too long for the DOS paths"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::Drive drive;
        drive.make_directory(c.directory);
        drive.write(c.directory + "/sysop.dat", "Old Name\r\n");
        toolkit::ProgramRun run = drive.run("tolvacfg", c.directory, "New Name\r");
        EXPECT_EQ(run.exit_code, c.exit_code) << run.output << run.errors;
        EXPECT_EQ(run.output.find(prompt), std::string::npos) << "asked for a name";
        EXPECT_EQ(drive.read(c.directory + "/sysop.dat"), "Old Name\r\n");
        EXPECT_EQ(drive.list(c.directory), std::vector<std::string>{"sysop.dat"});
        if (c.why != nullptr) {
            EXPECT_NE(run.errors.find(c.why), std::string::npos) << run.errors;
            EXPECT_NE(run.errors.find("nothing was done in it"), std::string::npos) << run.errors;
        }
    }
}

}  // namespace
