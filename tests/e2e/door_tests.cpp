// The door run end to end on a temporary drive C: the record outcome, the sysop outcome
// and the failures, compared byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include <regex>
#include <string>
#include <vector>

#include "e2e/door_files.h"
#include "e2e/drive.h"

namespace {

using e2e::added;
using e2e::bbs;
using e2e::box_bottom;
using e2e::box_side;
using e2e::box_top;
using e2e::clr;
using e2e::node;
using e2e::sysop_line;

// The parentheses select the constructor that takes a count and a byte. With braces the two
// arguments would be taken as a list of characters.
std::string repeat(int count, char byte) { return std::string(count, byte); }

// The sysop outcome's whole output, compared for equality, so a line from an interpreter or an
// added record would fail the test. The space after FE also ends the hex escape.
const std::string sysop_called = "\xFE SYSOP Called Local...No Addition\r\n";

// The arguments go into the pattern unescaped, so a caller passes text holding regex characters
// through literal() first. The time is matched by its shape alone, because the test can't know the
// second in which the door writes.
std::string data_line_pattern(const std::string& name, const std::string& from,
                              const std::string& port_and_speed) {
    return "      [0-2][0-9]:[0-5][0-9]:[0-5][0-9]  NODE 1:" + name + "   From:" + from + "   " +
           port_and_speed;
}

// Text that a pattern matches as it stands.
std::string literal(const std::string& text) {
    // In the replacement the backslash stands for itself and $& is the character matched, so
    // "?CL?1" becomes "\?CL\?1".
    return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

// Splits at CR LF only: a lone CR or LF stays inside its line, where the comparison shows it.
// Empty text gives no lines, and two line ends in a row give an empty one.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    // A tail without CR LF is marked, so it can't pass for a complete line: "a\r\nb" gives "a" and
    // "b<no line end>".
    if (start != text.size()) lines.push_back(text.substr(start) + "<no line end>");
    return lines;
}

// Both files are the five lines of one record about the caller.
void expect_record(const e2e::Drive& drive, const std::string& data_pattern) {
    for (const std::string& file : {clr, bbs}) {
        std::vector<std::string> lines = lines_of(drive.read(file));
        // Guards the indexing below. A fatal failure returns from this helper only, so a test
        // looping over cases still goes on to its next one.
        ASSERT_EQ(lines.size(), 5u) << file << ": " << drive.read(file);
        EXPECT_EQ(lines[0], box_top) << file;
        EXPECT_EQ(lines[1], box_side) << file;
        EXPECT_TRUE(std::regex_match(lines[2], std::regex(data_pattern)))
            << file << ": " << lines[2] << "\n  against " << data_pattern;
        EXPECT_EQ(lines[3], box_side) << file;
        EXPECT_EQ(lines[4], box_bottom) << file;
        for (int i : {0, 1, 3, 4}) EXPECT_EQ(lines[i].size(), 72u) << file << " line " << i + 1;
    }
    std::string first = drive.read(clr), second = drive.read(bbs);
    // Times have a fixed width, so the sizes must agree even where the seconds differ.
    ASSERT_EQ(first.size(), second.size());
    std::regex time("[0-9]{2}:[0-9]{2}:[0-9]{2}");
    // The two files may carry different times, so these are blanked to T before the rest is
    // compared byte for byte.
    EXPECT_EQ(std::regex_replace(first, time, "T"), std::regex_replace(second, time, "T"));
}

class DoorTest : public ::testing::Test {
protected:
    // The node with these sysop and drop files (and these display files unless empty).
    void given(const std::string& sysop, const std::string& door, const std::string& old_clr = "",
               const std::string& old_bbs = "") {
        e2e::lay_out_door_node(drive, {sysop, door, old_clr, old_bbs});
    }
    e2e::Drive drive;
};

TEST_F(DoorTest, RecordOutcomes) {
    struct Case {
        const char* name;
        std::string sysop_file;
        std::string door_file;
        std::string data_line;  // a pattern
    };
    const Case cases[] = {
        {"a caller who is not the sysop", sysop_line,
         toolkit::drop_file("John Doe", "Springfield", "14400", toolkit::drop_file_size),
         data_line_pattern("John Doe", "Springfield", "COM1:14400")},
        {"only the city before the comma", sysop_line,
         toolkit::drop_file("John Doe", "Springfield, IL", "14400", toolkit::drop_file_size),
         data_line_pattern("John Doe", "Springfield", "COM1:14400")},
        {"a name differing only in letter case", "JOHN DOE\r\n",
         toolkit::drop_file("John Doe", "Oslo", "14400", toolkit::drop_file_size),
         data_line_pattern("John Doe", "Oslo", "COM1:14400")},
        {"a comma in line 10 shifts the items", sysop_line,
         toolkit::drop_file("Doe, John, Jr", "Oslo"),
         data_line_pattern("Doe", "John", "COM1:14400")},
        {"exactly eleven lines", sysop_line, toolkit::drop_file("John Doe", "Oslo"),
         data_line_pattern("John Doe", "Oslo", "COM1:14400")},
        {"eleven lines without a last line end", sysop_line,
         toolkit::drop_file(
             {.name = "John Doe", .from = "Oslo", .last = toolkit::LastLineEnd::missing}),
         data_line_pattern("John Doe", "Oslo", "COM1:14400")},
        {"empty name and place", sysop_line, toolkit::drop_file("", ""),
         data_line_pattern("", "", "COM1:14400")},
        {"a long name runs past the box", sysop_line,
         toolkit::drop_file(repeat(60, 'N'), repeat(40, 'P')),
         data_line_pattern(repeat(60, 'N'), repeat(40, 'P'), "COM1:14400")},
        {"codes a BBS acts on written as ?", sysop_line,
         toolkit::crlf_lines({"COM1|", "07", "8", "1", "07", "Y", "Y", "Y", "Y",
                              "@EXEC:X@ |{sleep 99}|PN %CL^1\x1B[2J\x01L", "sysop@bbs.example"}),
         data_line_pattern(literal("?EXEC:X? ?{sleep 99}?PN ?CL?1?[2J?L"),
                           literal("sysop?bbs.example"), literal("COM1?07"))},
        {"CR LF in a quoted name", sysop_line, toolkit::drop_file("\"Ann\r\nLee\"", "@HANGUP@"),
         data_line_pattern(literal("Ann??Lee"), literal("?HANGUP?"), "COM1:14400")},
        {"a caller whose name shows as the sysop's", "?Sam?07\r\n",
         toolkit::drop_file("@Sam|07", "Oslo", "14400", toolkit::drop_file_size),
         data_line_pattern(literal("?Sam?07"), "Oslo", "COM1:14400")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        given(c.sysop_file, c.door_file, "old record\r\n", "old record\r\n");
        toolkit::ProgramRun result = e2e::run_door(drive);
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(result.output, added);
        expect_record(drive, c.data_line);
    }
}

TEST_F(DoorTest, SysopOutcomeChangesNothingAndRunsNoInterpreter) {
    struct Case {
        const char* name;
        std::string sysop_file;
        std::string caller;
    };
    const Case cases[] = {
        {"the same name", "John Doe\r\n", "John Doe"},
        {"blanks around the sysop name", "  John Doe  \r\n", "John Doe"},
        {"blanks around the caller name", "John Doe\r\n", "   John Doe "},
        {"only the part before a comma counts", "John Doe, Sysop\r\n", "John Doe"},
        {"two empty names", "\r\n", ""},
        {"a name with codes, compared as read", "@Sam|07\r\n", "@Sam|07"},
    };
    // An interpreter that leaves a mark when it runs.
    drive.write("MARKCMD.SH", "#!/bin/sh\necho ran >> \"$(dirname \"$0\")/RAN.TXT\"\n");
    chmod(drive.host("MARKCMD.SH").c_str(), 0755);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        given(c.sysop_file, toolkit::drop_file(c.caller, "Oslo", "14400", toolkit::drop_file_size),
              "old clr\r\n", "old bbs\r\n");
        toolkit::ProgramRun result = e2e::run_door(drive, {"COMSPEC=C:\\MARKCMD.SH"});
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(result.output, sysop_called);
        EXPECT_EQ(drive.read(clr), "old clr\r\n");
        EXPECT_EQ(drive.read(bbs), "old bbs\r\n");
        EXPECT_FALSE(drive.exists("RAN.TXT"));
    }
}

TEST_F(DoorTest, NoDisplayFilesPresentCreatesBoth) {
    given(sysop_line, toolkit::drop_file("John Doe", "Oslo", "14400", toolkit::drop_file_size));
    toolkit::ProgramRun result = e2e::run_door(drive);
    EXPECT_EQ(result.exit_code, 0);
    // The interpreter's own message about finding nothing comes first.
    ASSERT_GE(result.output.size(), added.size());
    EXPECT_EQ(result.output.substr(result.output.size() - added.size()), added);
    expect_record(drive, data_line_pattern("John Doe", "Oslo", "COM1:14400"));
}

TEST_F(DoorTest, TheEraseTakesEveryExtensionButNoOtherFile) {
    given(sysop_line, toolkit::drop_file("John Doe", "Oslo", "14400", toolkit::drop_file_size));
    drive.write("QD/DISPLAY/QDNOD1", "x");
    drive.write("QD/DISPLAY/qdnod1.ans", "x");
    drive.write("QD/DISPLAY/QDNOD10.CLR", "keep");
    EXPECT_EQ(e2e::run_door(drive).exit_code, 0);
    EXPECT_FALSE(drive.exists("QD/DISPLAY/QDNOD1"));
    EXPECT_FALSE(drive.exists("QD/DISPLAY/qdnod1.ans"));
    EXPECT_EQ(drive.read("QD/DISPLAY/QDNOD10.CLR"), "keep");
}

// The two flags say which input files exist; door_text is used only when door_file is set, so an
// empty text with the flag set means an empty file, not a missing one.
struct Failure {
    const char* name;
    bool sysop_file, door_file;
    std::string door_text;
    const char* error;
    int exit_code;  // the error's number
    std::vector<std::string> environment;
};

TEST_F(DoorTest, FailuresReportAndLeaveTheDisplayFiles) {
    const Failure cases[] = {
        {"SYSOP.dat missing",
         false,
         true,
         toolkit::drop_file("A", "B", "14400", toolkit::drop_file_size),
         "File not found",
         53,
         {}},
        {"both missing: the sysop file is opened first",
         false,
         false,
         "",
         "File not found",
         53,
         {}},
        {"DOOR.SYS missing", true, false, "", "File not found", 53, {}},
        {"ten lines",
         true,
         true,
         toolkit::crlf_lines({"COM1:", "1", "2", "3", "4", "5", "6", "7", "8", "X"}),
         "Input past end of file",
         62,
         {}},
        {"an empty drop file", true, true, "", "Input past end of file", 62, {}},
        {"COMSPEC names a missing file",
         true,
         true,
         toolkit::drop_file("A", "B", "14400", toolkit::drop_file_size),
         "Illegal function call",
         5,
         {"COMSPEC=C:\\NOSUCH.COM"}},
    };
    for (const Failure& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::lay_out_door_node(
            drive, {.sysop_file = c.sysop_file ? std::optional(sysop_line) : std::nullopt,
                    .door_file = c.door_file ? std::optional(c.door_text) : std::nullopt,
                    .old_clr = "old clr\r\n",
                    .old_bbs = "old bbs\r\n"});
        toolkit::ProgramRun result = e2e::run_door(drive, c.environment);
        EXPECT_EQ(result.exit_code, c.exit_code);
        std::regex report("\r\n" + std::string(c.error) +
                          " in module TOLVA    at address [0-9A-F]{4}:[0-9A-F]{4}\r\n");
        EXPECT_TRUE(std::regex_match(result.output, report)) << result.output;
        EXPECT_EQ(drive.read(clr), "old clr\r\n");
        EXPECT_EQ(drive.read(bbs), "old bbs\r\n");
    }
}

TEST_F(DoorTest, MissingDisplayDirectoryFailsAfterTheInterpreterRan) {
    given(sysop_line, toolkit::drop_file("John Doe", "Oslo", "14400", toolkit::drop_file_size));
    std::remove(drive.host(toolkit::display_directory).c_str());
    toolkit::ProgramRun result = e2e::run_door(drive);
    EXPECT_EQ(result.exit_code, 76);
    std::regex report(
        "(.|\r|\n)+\r\nPath not found in module TOLVA    at address "
        "[0-9A-F]{4}:[0-9A-F]{4}\r\n");
    EXPECT_TRUE(std::regex_match(result.output, report)) << result.output;
    EXPECT_FALSE(drive.exists(toolkit::display_directory));
}

TEST_F(DoorTest, ReadOnlyDisplayFileSurvivingTheErase) {
    given(sysop_line, toolkit::drop_file("John Doe", "Oslo", "14400", toolkit::drop_file_size),
          "old clr\r\n");
    drive.make_read_only(clr);
    toolkit::ProgramRun result = e2e::run_door(drive);
    EXPECT_EQ(result.exit_code, 75);
    EXPECT_NE(result.output.find("\r\nPath/File access error in module TOLVA "), std::string::npos)
        << result.output;
    EXPECT_EQ(drive.read(clr), "old clr\r\n");
}

TEST_F(DoorTest, RedirectedOutputGetsTheInterpretersOutputThenTheReport) {
    drive.write("ECHOCMD.SH", "#!/bin/sh\nprintf 'interpreter says %s\\r\\n' \"$2\"\n");
    chmod(drive.host("ECHOCMD.SH").c_str(), 0755);
    given(sysop_line, toolkit::drop_file("John Doe", "Oslo", "14400", toolkit::drop_file_size));
    toolkit::ProgramRun result = e2e::run_door(drive, {"COMSPEC=C:\\ECHOCMD.SH"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.output, "interpreter says ERASE C:\\QD\\DISPLAY\\QDNOD1.*\r\n" + added);
}

}  // namespace
