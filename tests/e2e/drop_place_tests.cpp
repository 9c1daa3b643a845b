// The drop file's place (-D) and its forms, run through the built door on Linux: files as
// BBS packages write them (each package's lines, line ends, names and letter case, as
// their drop-file writers make them), -D as a file or a directory, relative or absolute
// or a DOS path, outside the drives too; the sysop by the form's name; the errors.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "e2e/door_files.h"
#include "e2e/drive.h"

namespace {

constexpr const char* lf = "\n";
constexpr const char* cr_lf = "\r\n";

std::string lines_of(const std::vector<std::string>& lines, const char* line_end) {
    return toolkit::lines_text(lines, line_end);
}

// A BBS's node directories outside drive C, as a package on Linux keeps them.
class DropPlaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        drive.make_directory("QD/DISPLAY");
        drive.write(e2e::clr, "old clr\r\n");
        drive.write(e2e::bbs, "old bbs\r\n");
        drive.make_directory(e2e::node);
        drive.write(e2e::node + "/SYSOP.DAT", "Sysop Sam\r\n");
        bbs.make_directory("node1");
    }

    toolkit::ProgramRun run(const std::vector<std::string>& arguments) {
        return drive.run("tolva", e2e::node, "", {}, arguments);
    }

    // The data line the run wrote into both display files from NODE on, "" when none.
    std::string record_line() {
        std::string written = drive.read(e2e::bbs);
        EXPECT_EQ(drive.read(e2e::clr), written);
        size_t line_start = written.find("  NODE ");
        if (line_start == std::string::npos) return "";
        size_t line_end = written.find("\r\n", line_start);
        return written.substr(line_start + 2, line_end - line_start - 2);
    }

    e2e::Drive drive;
    toolkit::TempDrive bbs{toolkit::DriveNames::exact, "tolva-bbs"};
};

struct PackageFile {
    const char* package;
    const char* file_name;  // as the package names it in the node directory
    std::string bytes;
    std::string record;  // the data line after the time; "" for the sysop outcome
};

TEST_F(DropPlaceTest, EachPackagesFileGivesItsRecord) {
    const PackageFile files[] = {
        // Synchronet on Linux: LF only; comm type 2 (telnet), the socket, the DTE rate,
        // its version, the user number, the real name, the alias ...
        {"Synchronet DOOR32.SYS", "DOOR32.SYS",
         lines_of({"2", "7", "115200", "Synchronet BBS for Linux Version 3.20a", "12",
                   "Kari Nordmann", "kari", "50", "60", "1", "1"},
                  lf),
         "NODE 1:Kari Nordmann   From:   TELNET:115200"},
        // ENiGMA½: CR LF, always telnet, the socket -1, 115200.
        {"ENiGMA½ DOOR32.SYS", "DOOR32.SYS",
         lines_of({"2", "-1", "115200", "TOLVA BBS", "3", "Kari Nordmann", "kari", "10", "546", "1",
                   "1"},
                  cr_lf),
         "NODE 1:Kari Nordmann   From:   TELNET:115200"},
        // WWIV 5: door32.sys in lower case, LF only.
        {"WWIV DOOR32.SYS, a local logon", "door32.sys",
         lines_of(
             {"0", "0", "0", "WWIV 5.7.2", "1", "Kari Nordmann", "KARI", "30", "3600", "1", "1"},
             lf),
         "NODE 1:Kari Nordmann   From:   LOCAL:0"},
        // Synchronet: the whole file in upper case, the sysop's name split on lines 2 and
        // 3, COMn without a colon, "38400 BAUD,N,8,1", LF only.
        {"Synchronet DORINFO1.DEF", "DORINFO1.DEF",
         lines_of({"TOLVA BBS", "SAM", "SYSOP", "COM1", "38400 BAUD,N,8,1", "0", "KARI", "NORDMANN",
                   "BERGEN", "1", "50", "60"},
                  lf),
         "NODE 1:KARI NORDMANN   From:BERGEN   COM1:38400"},
        // WWIV: dorinfo1.def, the sysop's whole name on line 2 and line 3 empty, a local
        // logon as COM0 and 0 BAUD, "city, state" (the comma is part of the line).
        {"WWIV dorinfo1.def, a local logon", "dorinfo1.def",
         lines_of({"TOLVA BBS", "Sysop Sam", "", "COM0", "0 BAUD,N,8,1", "0", "Kari", "Nordmann",
                   "Oslo, NO", "1", "30", "60"},
                  lf),
         "NODE 1:Kari Nordmann   From:Oslo, NO   COM0:0"},
        // ENiGMA½: CR LF, the speed without " BAUD", the user name on both name lines.
        {"ENiGMA½ DORINFO1.DEF", "DORINFO1.DEF",
         lines_of({"TOLVA BBS", "sam", "sam", "COM1", "57600", "0", "kari", "kari", "Tromso", "2",
                   "10", "546", "-1"},
                  cr_lf),
         "NODE 1:kari kari   From:Tromso   COM1:57600"},
        // Synchronet: CHAIN.TXT with its first six lines in upper case, LF only.
        {"Synchronet CHAIN.TXT", "CHAIN.TXT",
         lines_of({"12",
                   "KARI",
                   "KARI NORDMANN",
                   "",
                   "30",
                   "F",
                   "0",
                   "01/02/27",
                   "80",
                   "24",
                   "50",
                   "0",
                   "0",
                   "1",
                   "1",
                   "3600",
                   "/sbbs/node1/",
                   "/sbbs/data/",
                   "node.log",
                   "38400",
                   "1",
                   "TOLVA BBS",
                   "Sysop Sam",
                   "0",
                   "0",
                   "0",
                   "0",
                   "0",
                   "0",
                   "8N1"},
                  lf),
         "NODE 1:KARI NORDMANN   From:   COM1:38400"},
        // WWIV: chain.txt of a local logon: "KB" for the speed, port 0.
        {"WWIV chain.txt, a local logon", "chain.txt",
         lines_of({"1",
                   "KARI",
                   "Kari Nordmann",
                   "",
                   "30",
                   "F",
                   "     0.00",
                   "01/02/27",
                   "80",
                   "25",
                   "50",
                   "0",
                   "0",
                   "1",
                   "0",
                   "    3600.00",
                   "/wwiv/gfiles",
                   "/wwiv/data",
                   "sysop.log",
                   "KB",
                   "0",
                   "TOLVA BBS",
                   "Sysop Sam",
                   "0",
                   "0",
                   "0",
                   "0",
                   "0",
                   "0",
                   "8N1",
                   "38400",
                   "1"},
                  lf),
         "NODE 1:Kari Nordmann   From:   COM0:KB"},
        // A WWIV DOOR.SYS read from the directory: COM1 gets its colon.
        {"WWIV door.sys", "door.sys",
         toolkit::lines_text(
             [] {
                 std::vector<std::string> lines = toolkit::drop_file_lines(
                     "Kari Nordmann", "Oslo, NO", "38400", toolkit::drop_file_size);
                 lines[0] = "COM1";
                 return lines;
             }(),
             lf),
         "NODE 1:Kari Nordmann   From:Oslo   COM1:38400"},
    };
    for (const PackageFile& file : files) {
        SCOPED_TRACE(file.package);
        SetUp();
        std::string directory = bbs.host("node1");
        std::remove((directory + "/" + file.file_name).c_str());
        bbs.write(std::string("node1/") + file.file_name, file.bytes);
        for (const std::string& place : {directory, directory + "/" + file.file_name}) {
            SCOPED_TRACE(place);
            drive.write(e2e::bbs, "old bbs\r\n");
            toolkit::ProgramRun result = run({"-D", place});
            EXPECT_EQ(result.exit_code, 0) << result.output << result.errors;
            EXPECT_EQ(result.output, e2e::added);
            EXPECT_EQ(record_line(), file.record);
        }
        std::remove((directory + "/" + file.file_name).c_str());
    }
}

TEST_F(DropPlaceTest, TheSysopIsKnownByTheNameTheFormGives) {
    drive.write(e2e::node + "/SYSOP.DAT", "SAM SYSOP\r\n");
    bbs.write("node1/DORINFO1.DEF", lines_of({"TOLVA BBS", "SAM", "SYSOP", "COM0", "0 BAUD,N,8,1",
                                              "0", "SAM", "SYSOP", "BERGEN", "1", "100", "60"},
                                             lf));
    toolkit::ProgramRun result = run({"-D", bbs.host("node1")});
    EXPECT_EQ(result.exit_code, 0) << result.errors;
    EXPECT_EQ(result.output, "\xFE SYSOP Called Local...No Addition\r\n");
    EXPECT_EQ(drive.read(e2e::bbs), "old bbs\r\n");
    EXPECT_EQ(drive.read(e2e::clr), "old clr\r\n");
}

struct PlaceCase {
    const char* name;
    std::string place;  // -D's value; {bbs} for the BBS's directory on the host
};

TEST_F(DropPlaceTest, ThePlaceAsFileOrDirectoryRelativeAbsoluteOrDos) {
    // DOOR32.SYS in NODE2 on drive C and in node1 of the BBS outside it.
    const std::string door32 = lines_of(
        {"2", "-1", "38400", "BBS", "3", "Kari Nordmann", "kari", "10", "60", "1", "2"}, cr_lf);
    drive.make_directory("NODE2");
    drive.write("NODE2/DOOR32.SYS", door32);
    bbs.write("node1/DOOR32.SYS", door32);
    const std::string outside = bbs.host("node1");
    const PlaceCase cases[] = {
        {"an absolute directory outside the drives", outside},
        {"an absolute directory with a closing slash", outside + "/"},
        {"an absolute file outside the drives", outside + "/DOOR32.SYS"},
        {"an absolute file in another letter case", outside + "/door32.sys"},
        {"a directory relative to the working directory", "../NODE2"},
        {"a file relative to the working directory", "../NODE2/DOOR32.SYS"},
        {"a DOS directory", "C:\\NODE2"},
        {"a DOS file in any letter case", "c:\\node2\\door32.sys"},
        {"a DOS directory relative to drive C's current one", "C:..\\NODE2"},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        drive.write(e2e::bbs, "old bbs\r\n");
        toolkit::ProgramRun result = run({"-D", c.place});
        EXPECT_EQ(result.exit_code, 0) << result.output << result.errors;
        EXPECT_EQ(record_line(), "NODE 1:Kari Nordmann   From:   TELNET:38400");
        EXPECT_EQ(result.errors, "");
    }
}

TEST_F(DropPlaceTest, NothingIsWrittenWhereTheDropFileLies) {
    bbs.write("node1/DOOR.SYS",
              toolkit::drop_file("Kari", "Oslo", "38400", toolkit::drop_file_size));
    toolkit::ProgramRun result = run({"-D", bbs.host("node1")});
    EXPECT_EQ(result.exit_code, 0) << result.errors;
    EXPECT_EQ(bbs.list("node1"), std::vector<std::string>{"DOOR.SYS"});
    EXPECT_EQ(drive.read(e2e::node + "/SYSOP.DAT"), "Sysop Sam\r\n") << "C:SYSOP.dat read";
}

struct ErrorCase {
    const char* name;
    std::string file_name;  // written in node1 unless empty
    std::string bytes;
    std::string place;  // under {bbs}/node1
    const char* error;
    int exit_code;
    std::string hint;  // the host hint, after "tolva: "; "" for none
};

TEST_F(DropPlaceTest, MissingEmptyOrCutShortFailAsDoorSysDoes) {
    const std::string dir = bbs.host("node1");
    const ErrorCase cases[] = {
        {"a named file that is missing", "", "", "/DOOR32.SYS", "File not found", 53,
         dir + "/DOOR32.SYS: no such file; name the drop file, or the directory that holds "
               "it, as the BBS writes it"},
        {"a directory without a drop file: DOOR.SYS tried", "", "", "", "File not found", 53,
         dir + "/DOOR.SYS: no such file; name the drop file, or the directory that holds it, "
               "as the BBS writes it"},
        {"an empty DOOR32.SYS", "DOOR32.SYS", "", "", "Input past end of file", 62, ""},
        {"DOOR32.SYS cut short before the name", "DOOR32.SYS",
         lines_of({"2", "-1", "38400", "BBS", "3"}, lf), "", "Input past end of file", 62, ""},
        {"DORINFO1.DEF cut short before the town", "DORINFO1.DEF",
         lines_of({"BBS", "SAM", "SYSOP", "COM1", "38400 BAUD,N,8,1", "0", "KARI", "N"}, lf), "",
         "Input past end of file", 62, ""},
        {"CHAIN.TXT cut short before the port", "CHAIN.TXT",
         lines_of(std::vector<std::string>(20, "1"), lf), "", "Input past end of file", 62, ""},
        {"a DOOR.SYS of ten lines", "DOOR.SYS",
         toolkit::crlf_lines({"COM1:", "1", "2", "3", "4", "5", "6", "7", "8", "X"}), "",
         "Input past end of file", 62, ""},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& name : bbs.list("node1")) std::remove((dir + "/" + name).c_str());
        if (!c.file_name.empty()) bbs.write("node1/" + c.file_name, c.bytes);
        toolkit::ProgramRun result = run({"-D", dir + c.place});
        EXPECT_EQ(result.exit_code, c.exit_code);
        std::regex report("\r\n" + std::string(c.error) +
                          " in module TOLVA    at address [0-9A-F]{4}:[0-9A-F]{4}\r\n");
        EXPECT_TRUE(std::regex_match(result.output, report)) << result.output;
        EXPECT_EQ(result.errors, c.hint.empty() ? "" : "tolva: " + c.hint + "\n");
        EXPECT_EQ(drive.read(e2e::clr), "old clr\r\n");
        EXPECT_EQ(drive.read(e2e::bbs), "old bbs\r\n");
    }
}

TEST_F(DropPlaceTest, AMissingDosPlaceNamesItsHostPath) {
    toolkit::ProgramRun result = run({"-D", "C:\\NODE2\\DOOR.SYS"});
    EXPECT_EQ(result.exit_code, 76) << "the directory on the way is missing";
    EXPECT_NE(result.errors.find("tolva: C:\\NODE2\\DOOR.SYS ("), std::string::npos)
        << result.errors;
    drive.make_directory("NODE2");
    result = run({"-D", "C:\\NODE2"});
    EXPECT_EQ(result.exit_code, 53);
    EXPECT_EQ(
        result.errors.find("tolva: C:\\NODE2\\DOOR.SYS (" + drive.host("NODE2") + "/DOOR.SYS"), 0u)
        << result.errors;
}

}  // namespace
