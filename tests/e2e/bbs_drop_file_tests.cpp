// Drop files as BBS packages write them (line ends, the port on line 1, the speed, what
// stands on lines 10 and 11, the whole 52 lines), each run through the built door on
// Linux: the record line each must give, or the sysop outcome.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/door_files.h"
#include "e2e/drive.h"

namespace {

// The line ends packages write.
constexpr const char* lf = "\n";
constexpr const char* cr_lf = "\r\n";

struct PackageDropFile {
    const char* package;
    const char* line_end;
    std::string port, speed, name, from;  // lines 1, 2 (and 5), 10, 11
    std::string sysop;                    // what SYSOP.DAT holds
    std::string record;                   // the data line's text; "": the sysop outcome
};

// The 52 lines of the package's DOOR.SYS.
std::string drop_file_of(const PackageDropFile& file) {
    std::vector<std::string> lines =
        toolkit::drop_file_lines(file.name, file.from, file.speed, toolkit::drop_file_size);
    lines[0] = file.port;
    return toolkit::lines_text(lines, file.line_end);
}

TEST(BbsDropFileTest, EachPackagesDropFileGivesItsRecord) {
    const PackageDropFile files[] = {
        // WWIV 5 on Linux: LF only, COM1 without a colon (the record gives it one),
        // "city, state".
        {"WWIV 5", lf, "COM1", "38400", "Kari Nordmann", "Oslo, NO", "Sysop Sam",
         "NODE 1:Kari Nordmann   From:Oslo   COM1:38400"},
        // ENiGMA½: always COM1: and 57600.
        {"ENiGMA½", cr_lf, "COM1:", "57600", "Kari Nordmann", "Bergen, Norway", "Sysop Sam",
         "NODE 1:Kari Nordmann   From:Bergen   COM1:57600"},
        // Synchronet, a door flagged native on Unix: LF only; the sysop's local logon.
        {"Synchronet native", lf, "COM0:", "38400", "Sysop Sam", "Bergen", "Sysop Sam", ""},
        {"Synchronet native, a caller", lf, "COM1:", "38400", "Kari", "Stavanger", "Sysop Sam",
         "NODE 1:Kari   From:Stavanger   COM1:38400"},
        // MBSE: CR LF, first and last name.
        {"MBSE", cr_lf, "COM1:", "38400", "Kari Nordmann", "Tromso", "Sysop Sam",
         "NODE 1:Kari Nordmann   From:Tromso   COM1:38400"},
        // Mystic: CR LF, COM0: for a local logon, real name and city.
        {"Mystic, local logon", cr_lf, "COM0:", "38400", "Kari Nordmann", "Bodo", "Sysop Sam",
         "NODE 1:Kari Nordmann   From:Bodo   COM0:38400"},
        // Renegade capitalises the alias: SYSOP.DAT must hold it so.
        {"Renegade, the sysop", cr_lf, "COM0:", "38400", "The Sysop", "Oslo", "The Sysop", ""},
        {"Renegade, SYSOP.DAT in another case", cr_lf, "COM0:", "38400", "The Sysop", "Oslo",
         "the sysop", "NODE 1:The Sysop   From:Oslo   COM0:38400"},
        // Maximus 3 on Unix: LF only, COM0: and 0 for a local logon.
        {"Maximus 3 (Unix), local logon", lf, "COM0:", "0", "Kari Nordmann", "Molde", "Sysop Sam",
         "NODE 1:Kari Nordmann   From:Molde   COM0:0"},
    };
    for (const PackageDropFile& file : files) {
        SCOPED_TRACE(file.package);
        e2e::Drive drive;
        drive.make_directory("QD/DISPLAY");
        drive.write(e2e::bbs, "an old record\r\n");
        drive.make_directory(e2e::node);
        drive.write(e2e::node + "/SYSOP.DAT", file.sysop + "\r\n");
        drive.write(e2e::node + "/DOOR.SYS", drop_file_of(file));
        toolkit::ProgramRun run = drive.run("tolva", e2e::node);
        EXPECT_EQ(run.exit_code, 0) << run.output << run.errors;
        if (file.record.empty()) {
            EXPECT_EQ(run.output, "\xFE SYSOP Called Local...No Addition\r\n");
            EXPECT_EQ(drive.read(e2e::bbs), "an old record\r\n") << "left as it was";
            continue;
        }
        EXPECT_EQ(run.output, e2e::added);
        std::string record = drive.read(e2e::bbs);
        EXPECT_NE(record.find("  " + file.record + "\r\n"), std::string::npos) << record;
        EXPECT_EQ(drive.read(e2e::clr), record);
    }
}

}  // namespace
