// TOLVA.COM's callers' list in DOSBox: -K 3 over four calls keeps the last three callers,
// newest first, in both display files, and leaves no side file; a side file that a stopped
// run left whole is taken up by the next run.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "dosbox/dosbox.h"
#include "e2e/door_files.h"
#include "support/drop_file.h"

namespace {

const std::string display_directory = "QD\\DISPLAY";
const std::string clr = "QD\\DISPLAY\\QDNOD1.CLR";
const std::string bbs = "QD\\DISPLAY\\QDNOD1.BBS";

// The names on the data lines of a whole box, newest first; {"<not a list>"} otherwise.
std::vector<std::string> listed(const std::string& file) {
    std::regex line("      [0-9]{2}:[0-9]{2}:[0-9]{2}  NODE 1:(.*)   From:Home   COM1:14400");
    std::vector<std::string> names;
    for (const std::string& text : e2e::box_data_lines(file)) {
        std::smatch match;
        if (!std::regex_match(text, match, line)) return {"<not a list>"};
        names.push_back(match[1]);
    }
    return names;
}

class DosCallerList : public ::testing::Test {
protected:
    void SetUp() override {
        std::string log;
        ASSERT_TRUE(dosbox::programs_built(&log)) << log;
        drive.add_program("TOLVA.COM");
        drive.make_directory(display_directory);
        drive.write("SYSOP.DAT", "Sysop Name\r\n");
    }

    // Batch lines of one call: the caller's drop file, then the door with the switches.
    void add_call(std::vector<std::string>& lines, int number, const std::string& switches) {
        std::string drop = "DROP" + std::to_string(number) + ".SYS";
        drive.write(drop, toolkit::drop_file("Caller " + std::to_string(number), "Home"));
        lines.push_back("copy " + drop + " DOOR.SYS > NUL");
        dosbox::add_command_with_exit_code(lines, "TOLVA " + switches + " > OUT.TXT",
                                           "EL" + std::to_string(number) + ".TXT");
    }

    dosbox::Drive drive;
};

TEST_F(DosCallerList, KeepsTheLastThreeOfFourCallers) {
    std::vector<std::string> lines;
    for (int number = 1; number <= 4; ++number) add_call(lines, number, "-K 3");
    dosbox::Run session = dosbox::run(drive, lines);
    ASSERT_TRUE(session.finished) << session.log;
    for (int number = 1; number <= 4; ++number)
        EXPECT_EQ(dosbox::exit_code(drive, "EL" + std::to_string(number) + ".TXT"), 0) << number;
    const std::vector<std::string> expected = {"Caller 4", "Caller 3", "Caller 2"};
    EXPECT_EQ(listed(drive.read(clr)), expected) << drive.read(clr);
    EXPECT_EQ(listed(drive.read(bbs)), expected);
    EXPECT_FALSE(drive.exists("QD\\DISPLAY\\QDNEW1.CLR"));
    EXPECT_FALSE(drive.exists("QD\\DISPLAY\\QDNEW1.BBS"));
}

// A run stopped after the erase left both side files whole and no display file: the next
// run puts them in place first (DOS's rename), so their callers stay in the list.
TEST_F(DosCallerList, TakesUpTheSideFilesOfAStoppedRun) {
    std::vector<std::string> lines;
    add_call(lines, 1, "/K2");
    add_call(lines, 2, "/k 2");
    lines.push_back("ren QD\\DISPLAY\\QDNOD1.CLR QDNEW1.CLR");
    lines.push_back("ren QD\\DISPLAY\\QDNOD1.BBS QDNEW1.BBS");
    add_call(lines, 3, "-K 3");
    dosbox::Run session = dosbox::run(drive, lines);
    ASSERT_TRUE(session.finished) << session.log;
    EXPECT_EQ(dosbox::exit_code(drive, "EL3.TXT"), 0) << drive.read("OUT.TXT");
    const std::vector<std::string> expected = {"Caller 3", "Caller 2", "Caller 1"};
    EXPECT_EQ(listed(drive.read(clr)), expected) << drive.read(clr);
    EXPECT_EQ(listed(drive.read(bbs)), expected);
    EXPECT_FALSE(drive.exists("QD\\DISPLAY\\QDNEW1.CLR"));
}

}  // namespace
