// The samples of the DOS archive at work: the sample QDINIT.BAT (man/QDINIT.BAT) run as
// the BBS runs it after a call, on the sample drop file (tools/demo/DOOR.SYS.txt), both
// with the CR LF line ends the archive gives them.
#include <gtest/gtest.h>

#include <string>

#include "dosbox.h"

namespace {

std::string with_crlf(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

std::string sample(const std::string& path) {
    return with_crlf(toolkit::host_file_bytes(std::string(SOURCE_DIR) + "/" + path));
}

struct SampleCase {
    const char* name;
    bool display_directory;  // C:\QD\DISPLAY exists
    const char* logged;      // what TOLVA.LOG holds
    bool failure_noted;      // the batch's "TOLVA failed" line follows
};

const SampleCase sample_cases[] = {
    {"record_added", true, "\xFE Last Caller Added to QDNOD1 Files.\r\n", false},
    {"failure_logged_without_waiting", false, "Path not found in module TOLVA", true},
};

class SampleQdinit : public ::testing::TestWithParam<SampleCase> {};

TEST_P(SampleQdinit, RunsTheDoorAndLogsItsReport) {
    std::string log;
    ASSERT_TRUE(dosbox::programs_built(&log)) << log;
    const SampleCase& row = GetParam();
    dosbox::Drive drive;
    drive.add_program("TOLVA.COM");
    drive.write("DOOR.SYS", sample("tools/demo/DOOR.SYS.txt"));
    drive.write("QDINIT.BAT", sample("man/QDINIT.BAT"));
    drive.write("SYSOP.DAT", "Sysop Sam\r\n");
    if (row.display_directory) drive.make_directory("QD\\DISPLAY");

    dosbox::Run run = dosbox::run(drive, {"CALL QDINIT.BAT", "ECHO done> DONE.TXT"});
    ASSERT_TRUE(run.finished) << run.log;
    ASSERT_TRUE(drive.exists("DONE.TXT")) << "the batch went on after the door";
    std::string logged = drive.read("TOLVA.LOG");
    EXPECT_NE(logged.find(row.logged), std::string::npos) << logged;
    EXPECT_EQ(logged.find("Hit any key"), std::string::npos) << "no wait for a key: " << logged;
    EXPECT_EQ(logged.find("TOLVA failed") != std::string::npos, row.failure_noted) << logged;
    if (row.display_directory) {
        std::string record = drive.read("QD\\DISPLAY\\QDNOD1.BBS");
        EXPECT_NE(record.find("NODE 1:Kari Nordmann"), std::string::npos) << record;
    }
}

INSTANTIATE_TEST_SUITE_P(Dosbox, SampleQdinit, ::testing::ValuesIn(sample_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
