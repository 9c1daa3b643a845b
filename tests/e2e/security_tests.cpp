// What input can make the programs do: DOS paths given to the interpreter stay inside
// the drive, COMSPEC runs only an existing executable file and never a shell, command
// texts reach the interpreter verbatim, and nothing a caller or a file name supplies
// reaches the terminal as a control sequence.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "e2e/door_files.h"
#include "e2e/drive.h"

namespace {

using e2e::added;
using e2e::bbs;
using e2e::clr;
using e2e::node;
using toolkit::drop_file;

// Drive D is a directory inside the test's drive, so that there is an outside to reach.
// The same name stands in D's root and outside it.
TEST(PathSecurity, EraseThroughTheInterpreterNeverReachesOutsideTheDrive) {
    struct Case {
        const char* name;
        std::string working_directory;  // on drive D
        std::string pattern;
    };
    std::string many_up;
    for (int i = 0; i < 60; ++i) many_up += "..\\";
    Case cases[] = {
        {"'..' at the root", "D", "D:\\..\\OUTSIDE.TXT"},
        {"'..' past the root from a directory", "D/NODE1", "..\\..\\..\\OUTSIDE.TXT"},
        {"mixed separators", "D/NODE1", "D:/..\\../..//OUTSIDE.*"},
        {"a long run of '..'", "D/NODE1", many_up + "OUTSIDE.TXT"},
        {"drive-relative", "D/NODE1", "D:..\\..\\OUTSIDE.TXT"},
        {"wildcards after '..'", "D", "..\\..\\*.TXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::Drive drive;
        drive.make_directory("D/NODE1");
        drive.write("OUTSIDE.TXT", "outside drive D");
        drive.write("D/OUTSIDE.TXT", "in the root of D");
        toolkit::ProgramRun result =
            drive.run("doscmd", c.working_directory, "", {"DOS_DRIVE_D=" + drive.host("D")},
                      {"/C", "ERASE " + c.pattern});
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(drive.read("OUTSIDE.TXT"), "outside drive D");
        EXPECT_FALSE(drive.exists("D/OUTSIDE.TXT")) << "'..' at the root is the root";
    }
}

class ComspecSecurity : public ::testing::Test {
protected:
    void SetUp() override {
        e2e::lay_out_door_node(drive, {.door_file = drop_file("John Doe", "Oslo"),
                                       .old_clr = "old clr\r\n",
                                       .old_bbs = "old bbs\r\n"});
        marker = drive.host("PWNED");
    }
    e2e::Drive drive;
    std::string marker;  // a command that ran would have created it
};

TEST_F(ComspecSecurity, OnlyAnExistingExecutableRegularFileIsRunAndNeverThroughAShell) {
    drive.write("PLAIN.COM", "#!/bin/sh\ntouch '" + marker + "'\n");  // not executable
    chmod(drive.host("PLAIN.COM").c_str(), 0644);
    ASSERT_EQ(symlink(drive.host("GONE").c_str(), drive.host("DANGLING.COM").c_str()), 0);
    struct Case {
        const char* name;
        std::string comspec;
    };
    Case cases[] = {
        {"a command after ';'", "C:\\COMMAND.COM; touch " + marker},
        {"a command after '&&'", "C:\\COMMAND.COM && touch " + marker},
        {"a pipe", "C:\\COMMAND.COM | touch " + marker},
        {"a command on a second line", "C:\\COMMAND.COM\ntouch " + marker},
        {"command substitution", "$(touch " + marker + ")"},
        {"backquotes", "`touch " + marker + "`"},
        {"a directory", "C:\\QD"},
        {"a file without execute permission", "C:\\PLAIN.COM"},
        {"a link to nothing", "C:\\DANGLING.COM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toolkit::ProgramRun result = e2e::run_door(drive, {"COMSPEC=" + c.comspec});
        EXPECT_EQ(result.exit_code, 5);
        EXPECT_NE(result.output.find("\r\nIllegal function call in module TOLVA "),
                  std::string::npos)
            << result.output;
        EXPECT_FALSE(drive.exists("PWNED")) << "a command ran";
        EXPECT_EQ(drive.read(clr), "old clr\r\n");
        EXPECT_EQ(drive.read(bbs), "old bbs\r\n");
    }
}

// The interpreter gets argv {path, "/C", text}: the text is one argument, byte for byte.
TEST_F(ComspecSecurity, ACommandTextWithShellMetacharactersReachesTheInterpreterVerbatim) {
    drive.write("ARGS.SH",
                "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" + drive.host("ARGS") + "'\n");
    chmod(drive.host("ARGS.SH").c_str(), 0755);
    // Within the 124 bytes of a command text; the interpreter runs in NODE1.
    std::string text =
        "ERASE X.*; touch ../PWNED && $(touch ../PWNED) `touch ../PWNED` "
        "| > < & \"q\" 'q' \\ %PATH% $HOME *";
    toolkit::ProgramRun result = drive.run("tests/command_probe", node, "",
                                           {"COMSPEC=C:\\ARGS.SH", "PROBE_COMMAND=" + text});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(drive.read("ARGS"), "2|/C|" + text + "|");
    EXPECT_FALSE(drive.exists("PWNED"));
    EXPECT_FALSE(drive.exists(node + "/PWNED"));

    // The stand-in interpreter takes the same text as one ERASE line, and runs nothing.
    result = drive.run("tests/command_probe", node, "", {"PROBE_COMMAND=" + text});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_FALSE(drive.exists("PWNED"));
    EXPECT_FALSE(drive.exists(node + "/PWNED"));
}

bool has_control_bytes(const std::string& text) {
    for (unsigned char byte : text)
        if (byte == 0x1B || byte == 0x07 || byte == 0x9B || byte == 0x9D) return true;
    return false;
}

// A caller's name and place come from the drop file, a file name from the display
// directory: none of their bytes reach standard output.
TEST_F(ComspecSecurity, NothingFromTheDropFileOrAFileNameReachesTheOutput) {
    std::string hostile =
        "\x1B]2;touch PWNED\x07\x1B[21t\x9B"
        "6n";
    drive.write(node + "/DOOR.SYS", drop_file("Eve" + hostile, "Oslo" + hostile));
    std::string odd_name =
        "QD/DISPLAY/QDNOD1.\x1B"
        "c";
    drive.write(odd_name, "x");
    drive.make_read_only(odd_name);
    toolkit::ProgramRun result = e2e::run_door(drive);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_FALSE(has_control_bytes(result.output)) << result.output;
    EXPECT_EQ(result.output.find("Eve"), std::string::npos);
    EXPECT_EQ(result.output.substr(result.output.size() - added.size()), added);
    EXPECT_NE(drive.read(clr).find("Eve?]2;touch PWNED??[21t\x9B"
                                   "6n"),
              std::string::npos)
        << "the record keeps the caller's bytes, its control bytes written as ?";
}

}  // namespace
