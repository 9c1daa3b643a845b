// The installing steps of TOLVA.TXT, read out of the manual and typed as they stand in
// DOSBox, from an empty drive C with the unpacked archive on drive A: the steps and the
// programs must agree. The test only adds the keys typed at TOLVACFG's prompt and the
// lines that look at what a step left.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dosbox.h"

namespace {

std::string source_text(const std::string& path) {
    std::ifstream file(std::string(SOURCE_DIR) + "/" + path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// A text of the source with DOS line ends, as the archive holds it.
std::string dos_text(const std::string& path) {
    std::string text;
    for (char c : source_text(path)) {
        if (c == '\n') text += '\r';
        text += c;
    }
    return text;
}

// The command lines of the numbered installing steps: the lines indented by seven
// blanks between the section's heading and the next section's.
std::vector<std::string> installing_commands(const std::string& manual) {
    size_t start = manual.find("Installing\n----------\n");
    size_t end = manual.find("\n\n\n", start);
    if (start == std::string::npos || end == std::string::npos) return {};
    std::vector<std::string> commands;
    size_t line_start = start;
    while (line_start < end) {
        size_t line_end = manual.find('\n', line_start);
        std::string line = manual.substr(line_start, line_end - line_start);
        if (line.rfind("       ", 0) == 0 && line[7] != ' ') commands.push_back(line.substr(7));
        line_start = line_end + 1;
    }
    return commands;
}

TEST(ManualSteps, TolvaTxtInstallsAndTriesTheDoorFromAnEmptyDriveC) {
    std::string log;
    ASSERT_TRUE(dosbox::programs_built(&log)) << log;
    std::vector<std::string> steps = installing_commands(source_text("man/TOLVA.TXT"));
    ASSERT_GE(steps.size(), 10u) << "the steps' commands were not found";

    // Drive A: the unpacked archive (and the key helper of the test).
    dosbox::Drive archive;
    for (const char* program : {"TOLVA.COM", "TOLVACFG.COM", "KEYS.COM"})
        archive.add_program(program);
    archive.write("DOOR.SMP", dos_text("tools/demo/DOOR.SYS.txt"));
    archive.write("QDINIT.SMP", dos_text("man/QDINIT.BAT"));

    dosbox::Drive drive;
    std::vector<std::string> lines = {"mount a \"" + archive.root() + "\""};
    for (const std::string& step : steps) {
        if (step == "TOLVACFG") lines.push_back("A:\\KEYS 1F53 1E61 326D 1C0D");  // Sam, Enter
        lines.push_back(step);
        bool door = step.rfind("Tolva", 0) == 0;
        if (step == "TOLVACFG" || door) {
            for (const std::string& line :
                 dosbox::record_exit_code(door ? "C:\\DOOR.EL" : "C:\\CFG.EL"))
                lines.push_back(line);
        }
        if (door) lines.push_back("COPY C:\\QD\\DISPLAY\\QDNOD1.BBS C:\\SEEN.BBS");
    }
    dosbox::Run session = dosbox::run(drive, lines);
    ASSERT_TRUE(session.finished) << session.log;

    EXPECT_EQ(dosbox::exit_code(drive, "CFG.EL"), 0);
    EXPECT_EQ(dosbox::exit_code(drive, "DOOR.EL"), 0);
    EXPECT_EQ(drive.read("NODE1/TOLVA.COM"), archive.read("TOLVA.COM"));
    EXPECT_EQ(drive.read("NODE1/TOLVACFG.COM"), archive.read("TOLVACFG.COM"));
    EXPECT_EQ(drive.read("NODE1/SYSOP.DAT"), "Sam\r\n");
    EXPECT_EQ(drive.read("NODE1/QDINIT.BAT"), archive.read("QDINIT.SMP"))
        << "the set-up added a second start line";
    EXPECT_NE(drive.read("SEEN.BBS").find("NODE 1:Kari Nordmann   From:Bergen"), std::string::npos)
        << "the try left no record: " << drive.read("SEEN.BBS");
    // The made-up caller is gone again, and so is the sample drop file.
    EXPECT_TRUE(drive.list("QD/DISPLAY").empty());
    EXPECT_FALSE(drive.exists("NODE1/DOOR.SYS"));
}

}  // namespace
