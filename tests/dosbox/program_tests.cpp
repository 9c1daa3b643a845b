// TOLVA.COM and TOLVACFG.COM in DOSBox: the files they leave compared byte for byte with
// what the native programs leave on a drive set up alike, the report on redirected
// output, the screen cells of the door's report, names edited with keys from the BIOS
// type-ahead buffer, and a second run in the same session.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "dosbox.h"
#include "e2e/start_line_cases.h"
#include "support/display_files.h"
#include "support/drop_file.h"

namespace {

using toolkit::display_directory;
const std::string clr = toolkit::display_clr;
const std::string bbs = toolkit::display_bbs;
// The leading blank belongs to the report: it separates the square (FEh) that the checks put in
// front from the text.
const std::string added = " Last Caller Added to QDNOD1 Files.";
const std::string sysop_called = " SYSOP Called Local...No Addition";

// A drop file: the eleven lines the door reads, then six more of the usual lines.
constexpr int drop_lines = toolkit::door_lines + 6;

// The time of day in a record's data line, as one fixed text.
std::string without_time(const std::string& record) {
    // The DOSBox run and the native run read the clock at different moments. Only the time is
    // masked; the rest of the record is still compared byte for byte.
    return std::regex_replace(record, std::regex("[0-2][0-9]:[0-5][0-9]:[0-5][0-9]"), "hh:mm:ss");
}

std::string native_program(const std::string& name) {
    std::string path = toolkit::build_path(name);
    // EXPECT and not ASSERT, which cannot be used in a function that returns a value. The path is
    // returned even when the program is missing.
    EXPECT_EQ(access(path.c_str(), X_OK), 0) << "native program missing: " << path;
    return path;
}

// Two drives are kept so that the DOS programs and the native ones can work on the same starting
// files without touching each other's results.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string log;
        ASSERT_TRUE(dosbox::programs_built(&log)) << log;
        // Copied to the DOSBox drive alone: native programs are started from their build path and
        // need just the data files on theirs.
        for (const char* name : {"TOLVA.COM", "TOLVACFG.COM", "KEYS.COM", "SCRDUMP.COM"})
            drive.add_program(name);
    }

    // The same files on the DOSBox drive and on the native drive.
    void write_both(const std::string& path, const std::string& bytes) {
        drive.write(path, bytes);
        native.write(path, bytes);
    }
    void make_directory_both(const std::string& path) {
        drive.make_directory(path);
        native.make_directory(path);
    }
    // The native drive gets the stand-in interpreter as \COMMAND.COM.
    void link_native_interpreter() {
        // Called for its check alone, so that an unbuilt interpreter is named here and not guessed
        // from a failing native run.
        native_program("doscmd");
        toolkit::link_interpreter(native.root());
    }

    void run(const std::vector<std::string>& lines) {
        dosbox::Run session = dosbox::run(drive, lines);
        ASSERT_TRUE(session.finished) << session.log;
    }

    dosbox::Drive drive;   // mounted as C: in DOSBox
    dosbox::Drive native;  // drive C of the native programs
};

// ---- the door -------------------------------------------------------------------------

struct DoorCase {
    const char* name;
    const char* caller;
    const char* from;
    // The text of SYSOP.dat without its line end, which the test adds.
    const char* sysop_line;
    bool record;                  // the record outcome, else the sysop outcome
    const char* shown = nullptr;  // the record's text from the name on; nullptr: the caller
};

void PrintTo(const DoorCase& row, std::ostream* os) { *os << row.name; }

// The rows show how the names are compared: a difference in case makes another caller, while
// blanks around the sysop's line do not count. In the last row @, |, ^, % and the control bytes 1B
// and 01 each come out as "?", in the name and in the "From" text, while [ and { stay.
const DoorCase door_cases[] = {
    {"another_caller", "John Doe", "Springfield, IL", "Sysop Name", true},
    {"sysop_in_other_case", "sysop name", "Home", "Sysop Name", true},
    {"sysop_calls", "Sysop Name", "Home", "Sysop Name", false},
    {"sysop_line_with_blanks", "Sysop Name", "Home", "  Sysop Name  ", false},
    {"caller_with_codes", "@HANGUP@|07^1%CL\x1B[2J\x01L", "me@bbs|{sleep 99}", "Sysop Name", true,
     "?HANGUP??07?1?CL?[2J?L   From:me?bbs?{sleep 99}"},
};

class DoorOutcome : public ProgramTest, public ::testing::WithParamInterface<DoorCase> {};

TEST_P(DoorOutcome, LeavesTheSameFilesAsTheNativeDoor) {
    const DoorCase& row = GetParam();
    const std::string old_record = "old record\r\n";
    // Two files are there to test the reach of the erase: QDNOD1.TXT must go along with the old
    // record, and QDNOD10.CLR must survive although its name begins alike.
    for (auto [path, bytes] : std::vector<std::pair<std::string, std::string>>{
             {"NODE1\\DOOR.SYS", toolkit::drop_file(row.caller, row.from, "14400", drop_lines)},
             {"NODE1\\SYSOP.dat", std::string(row.sysop_line) + "\r\n"},
             {clr, old_record},
             {bbs, old_record},
             {"QD\\DISPLAY\\QDNOD1.TXT", old_record},
             {"QD\\DISPLAY\\QDNOD10.CLR", old_record}}) {
        make_directory_both("NODE1");
        make_directory_both(display_directory);
        write_both(path, bytes);
    }
    link_native_interpreter();

    std::vector<std::string> lines = {"cd NODE1"};
    // The door runs inside NODE1, so the output and exit code files are named from the root, where
    // the checks read them.
    dosbox::add_command_with_exit_code(lines, "\\TOLVA > \\OUT.TXT", "\\EL.TXT");
    run(lines);
    toolkit::ProgramRun native_run = dosbox::run_native(native, native_program("tolva"), "NODE1");

    EXPECT_EQ(dosbox::exit_code(drive, "EL.TXT"), 0);
    EXPECT_EQ(native_run.exit_code, 0);
    // The two texts exclude each other, so the report shows which way the door went.
    std::string report = "\xFE" + (row.record ? added : sysop_called) + "\r\n";
    std::string output = drive.read("OUT.TXT");
    // Without this guard the unsigned subtraction below would wrap on a short output and substr
    // would throw. The end of the output is what counts; text before the report is allowed.
    ASSERT_GE(output.size(), report.size()) << output;
    EXPECT_EQ(output.substr(output.size() - report.size()), report) << output;
    EXPECT_EQ(native_run.output.substr(native_run.output.size() - report.size()), report);

    // A record is checked twice: against the native door's files, and for the caller's text, so
    // that both programs being wrong in the same way would still show up.
    if (row.record) {
        std::string record = drive.read(clr);
        EXPECT_EQ(without_time(record), without_time(native.read(clr))) << record;
        EXPECT_EQ(without_time(drive.read(bbs)), without_time(native.read(bbs)));
        std::string shown = row.shown ? row.shown : std::string(row.caller);
        EXPECT_NE(record.find("NODE 1:" + shown), std::string::npos) << record;
        EXPECT_FALSE(drive.exists("QD\\DISPLAY\\QDNOD1.TXT"));
    } else {
        // When the sysop calls nothing may be erased or written, so all three old files keep their
        // bytes.
        EXPECT_EQ(drive.read(clr), old_record);
        EXPECT_EQ(drive.read(bbs), old_record);
        EXPECT_EQ(drive.read("QD\\DISPLAY\\QDNOD1.TXT"), old_record);
    }
    EXPECT_EQ(drive.read("QD\\DISPLAY\\QDNOD10.CLR"), old_record);
}

INSTANTIATE_TEST_SUITE_P(Dosbox, DoorOutcome, ::testing::ValuesIn(door_cases),
                         [](const auto& info) { return std::string(info.param.name); });

struct DoorFailureCase {
    const char* name;
    bool sysop_file;
    bool display_directory;
    // The full file has 17 lines, the eleven that the door reads and six more. 10 is therefore one
    // line too few, and 17 leaves the file whole.
    int drop_file_lines;  // of the full drop file
    const char* comspec;  // set for the run, nullptr to keep DOSBox's
    const char* text;
    // False where other text may come before the report, as with the missing display directory.
    bool report_only;  // nothing but the report on standard output
    int exit_code;     // the error's number
};

void PrintTo(const DoorFailureCase& row, std::ostream* os) { *os << row.name; }

// Each row spoils one thing and leaves the rest in order, so the expected error can have just one
// cause.
const DoorFailureCase door_failure_cases[] = {
    {"no_sysop_file", false, true, 17, nullptr, "File not found", true, 53},
    {"short_drop_file", true, true, 10, nullptr, "Input past end of file", true, 62},
    {"no_display_directory", true, false, 17, nullptr, "Path not found", false, 76},
    {"comspec_names_no_file", true, true, 17, "C:\\NONE.COM", "Illegal function call", true, 5},
};

class DoorFailure : public ProgramTest, public ::testing::WithParamInterface<DoorFailureCase> {};

TEST_P(DoorFailure, ReportsOnRedirectedOutputAndExitsWithItsNumber) {
    const DoorFailureCase& row = GetParam();
    std::string drop = toolkit::drop_file("John Doe", "Home", "14400", drop_lines);
    size_t cut = 0;
    // Each turn moves cut past one more CR LF. The count must not exceed the lines in the file: a
    // failed find gives npos, and npos + 2 wraps to 1.
    for (int line = 0; line < row.drop_file_lines; ++line) cut = drop.find("\r\n", cut) + 2;
    drive.write("DOOR.SYS", drop.substr(0, cut));
    if (row.sysop_file) drive.write("SYSOP.dat", "Sysop Name\r\n");
    if (row.display_directory) drive.make_directory(display_directory);
    std::vector<std::string> lines;
    if (row.comspec) lines.push_back(std::string("set COMSPEC=") + row.comspec);
    lines.push_back("TOLVA > OUT.TXT");
    for (const std::string& line : dosbox::record_exit_code("EL.TXT")) lines.push_back(line);
    // COMSPEC is put back after the exit code has been recorded, so that nothing stands between
    // TOLVA and the lines that test its ERRORLEVEL.
    lines.push_back("set COMSPEC=Z:\\COMMAND.COM");
    run(lines);

    std::string output = drive.read("OUT.TXT");
    // The address depends on where DOS loads the program and on the build, so any four hexadecimal
    // digits are accepted on either side of the colon.
    std::string report = std::string("\r\n") + row.text +
                         " in module TOLVA    at address [0-9A-F]{4}:[0-9A-F]{4}\r\n";
    // regex_match wants the report to be the whole output; regex_search lets other text stand
    // before it.
    if (row.report_only)
        EXPECT_TRUE(std::regex_match(output, std::regex(report))) << output;
    else
        EXPECT_TRUE(std::regex_search(output, std::regex(report + "$"))) << output;
    EXPECT_EQ(dosbox::exit_code(drive, "EL.TXT"), row.exit_code);
    // No row puts this file on the drive, so its presence would mean that the door wrote a record
    // in spite of the error.
    EXPECT_FALSE(drive.exists(clr));
}

INSTANTIATE_TEST_SUITE_P(Dosbox, DoorFailure, ::testing::ValuesIn(door_failure_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Display files that the interpreter leaves (COMSPEC names a program that is no command
// interpreter and erases nothing) are never appended to: 75 before either is written.
TEST_F(ProgramTest, ADisplayFileTheEraseLeftGives75BeforeEitherFileIsWritten) {
    drive.write("DOOR.SYS", toolkit::drop_file("John Doe", "Home", "14400", drop_lines));
    drive.write("SYSOP.dat", "Sysop Name\r\n");
    drive.make_directory("QD\\DISPLAY");
    drive.write(clr, "old clr\r\n");
    drive.write(bbs, "old bbs\r\n");
    // SCRDUMP.COM is on the drive and starts properly, unlike the C:\NONE.COM of the failure
    // table, which gives error 5. The 75 therefore comes from the files that are still there.
    std::vector<std::string> lines = {"set COMSPEC=C:\\SCRDUMP.COM", "TOLVA > OUT.TXT"};
    for (const std::string& line : dosbox::record_exit_code("EL.TXT")) lines.push_back(line);
    lines.push_back("set COMSPEC=Z:\\COMMAND.COM");
    run(lines);
    EXPECT_TRUE(std::regex_search(
        drive.read("OUT.TXT"),
        std::regex("Path/File access error in module TOLVA    at address [0-9A-F]{4}:[0-9A-F]{4}")))
        << drive.read("OUT.TXT");
    EXPECT_EQ(dosbox::exit_code(drive, "EL.TXT"), 75);
    EXPECT_EQ(drive.read(clr), "old clr\r\n");
    EXPECT_EQ(drive.read(bbs), "old bbs\r\n");
}

// Standard input redirected, standard output the screen: the report shows, with no end
// prompt to wait for a key.
TEST_F(ProgramTest, DoorFailureWithRedirectedInputReportsOnTheScreenWithoutWaiting) {
    drive.write("EMPTY.TXT", "");
    // Neither DOOR.SYS nor SYSOP.dat exists on this drive, which gives the error. The echo is off
    // and the screen is cleared so that rows count from the program's own output.
    run({"@echo off", "cls", "TOLVA < EMPTY.TXT", "SCRDUMP"});
    std::string screen = drive.read("SCREEN.DAT");
    ASSERT_EQ(screen.size(), 4000u);
    std::string row2;
    // Every second byte is a character, the others are attributes. The report starts with a line
    // end, so it stands in the second row, index 1.
    for (int column = 0; column < 80; ++column) row2 += screen[(1 * 80 + column) * 2];
    EXPECT_TRUE(std::regex_match(
        row2, std::regex("File not found in module TOLVA    at address [0-9A-F]{4}:[0-9A-F]{4} *")))
        << row2;
    std::string rest;
    // From the third row to the bottom, so a prompt would be found wherever it stood. A program
    // that waited for a key would already have failed run's check through the time limit.
    for (int cell = 2 * 80; cell < 25 * 80; ++cell) rest += screen[cell * 2];
    EXPECT_EQ(rest.find("Hit any key"), std::string::npos);
}

// The report's row on the screen, on a colour display and in monochrome mode 7
// (SCRDUMP reads B000h there).
class DoorScreen : public ProgramTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DoorScreen, ReportStandsOnTheScreenInItsColours) {
    drive.write("DOOR.SYS", toolkit::drop_file("John Doe", "Home", "14400", drop_lines));
    drive.write("SYSOP.dat", "Sysop Name\r\n");
    drive.make_directory(display_directory);
    drive.write(clr, "old\r\n");  // so that ERASE finds files and prints nothing
    drive.write(bbs, "old\r\n");
    // The machine comes from the parameter, and the fixture's run does not take one.
    dosbox::Run session = dosbox::run(drive, {"@echo off", "cls", "TOLVA", "SCRDUMP"}, GetParam());
    ASSERT_TRUE(session.finished) << session.log;
    std::string screen = drive.read("SCREEN.DAT");
    ASSERT_EQ(screen.size(), 4000u);
    // The first row: the square blinking bright white, then the text yellow on black.
    std::string expected = "\xFE\x8F";
    for (char c : added) expected += std::string(1, c) + "\x0E";
    EXPECT_EQ(screen.substr(0, expected.size()), expected);
    // The rest of that row and the next row are untouched blanks.
    for (size_t cell = expected.size() / 2; cell < 160; ++cell)
        EXPECT_EQ(screen.substr(cell * 2, 1), " ") << "cell " << cell;
}

INSTANTIATE_TEST_SUITE_P(Dosbox, DoorScreen, ::testing::Values("svga_s3", "hercules"),
                         [](const auto& info) { return std::string(info.param); });

// Text of one screen row (characters only) from a SCRDUMP image.
std::string screen_row(const std::string& screen, int row) {
    // Rows count from 0. The image must hold all 4000 bytes, which the callers assert before they
    // ask for a row.
    std::string text;
    for (int column = 0; column < 80; ++column) text += screen[(row * 80 + column) * 2];
    return text;
}

// The text may be 80 characters at most: a longer one would wrap the unsigned count and the string
// constructor would throw.
std::string padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

// The batch lines of a run on the console: the screen cleared, the keys put in, the
// program with its exit code recorded in EL.TXT, then the screen saved in SCREEN.DAT.
std::vector<std::string> console_run(const std::vector<std::string>& keys,
                                     const std::string& program) {
    // With the echo off, the many recording lines do not reach the screen, so SCRDUMP still finds
    // what the program left there.
    std::vector<std::string> lines = {"@echo off", "cls"};
    // These are whole batch lines such as "KEYS 1E61", not bare key codes, so several calls of
    // KEYS can follow each other.
    lines.insert(lines.end(), keys.begin(), keys.end());
    dosbox::add_command_with_exit_code(lines, program, "EL.TXT");
    // SCRDUMP comes after the recording lines because it sets an exit code of its own.
    lines.push_back("SCRDUMP");
    return lines;
}

// Console on both standard handles: the report, then the end prompt, which waits until
// a key comes (KEYS /LATER gives one once the buffer has been emptied).
TEST_F(ProgramTest, DoorFailureOnTheConsoleWaitsAtTheEndPromptForAKey) {
    drive.write("DOOR.SYS", toolkit::drop_file("John Doe", "Home", "14400", drop_lines));
    // SYSOP.dat is missing, which gives error 53. A key stored in the ordinary way would be lost
    // when the buffer is emptied before the prompt, and the session would then wait until its time
    // limit.
    run(console_run({"KEYS /LATER 1C0D"}, "TOLVA"));
    EXPECT_EQ(dosbox::exit_code(drive, "EL.TXT"), 53);
    std::string screen = drive.read("SCREEN.DAT");
    ASSERT_EQ(screen.size(), 4000u);
    // The report opens with a line end, so row 0 is blank. One more blank row divides it from the
    // prompt in row 3.
    EXPECT_EQ(screen_row(screen, 0), padded(""));
    EXPECT_TRUE(std::regex_match(
        screen_row(screen, 1),
        std::regex("File not found in module TOLVA    at address [0-9A-F]{4}:[0-9A-F]{4} *")))
        << screen_row(screen, 1);
    EXPECT_EQ(screen_row(screen, 2), padded(""));
    EXPECT_EQ(screen_row(screen, 3), padded("Hit any key to return to system"));
}

// DOSBox reports the DOS version that "ver set" gives it.
struct VersionCase {
    const char* name;
    const char* version;  // for "ver set"
    // A regular expression for the whole output; the empty pattern of the DOS 1 row accepts no
    // output at all.
    const char* pattern;  // all of standard output
    int exit_code;        // DOS 1 takes no exit code: 0
};

void PrintTo(const VersionCase& row, std::ostream* os) { *os << row.name; }

const VersionCase version_cases[] = {
    {"dos_1", "1 0", "", 0},
    {"dos_2_00", "2 0", "\r\nRequires DOS 2\\.10 or later\r\n", 255},
    {"dos_2_10", "2 10",
     "\r\nFile not found in module TOLVA    at address [0-9A-F]{4}:[0-9A-F]{4}\r\n", 53},
    {"dos_3_30", "3 30",
     "\r\nFile not found in module TOLVA    at address [0-9A-F]{4}:[0-9A-F]{4}\r\n", 53},
};

class DoorOnDosVersion : public ProgramTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(DoorOnDosVersion, StartsOrStopsAsTheVersionAllows) {
    const VersionCase& row = GetParam();
    // SYSOP.dat is left out on purpose: "File not found" then proves that the door got past its
    // version check and went on to its files.
    drive.write("DOOR.SYS", toolkit::drop_file("John Doe", "Home", "14400", drop_lines));
    std::vector<std::string> lines = {std::string("ver set ") + row.version, "TOLVA > OUT.TXT"};
    for (const std::string& line : dosbox::record_exit_code("EL.TXT")) lines.push_back(line);
    lines.push_back("ver set 5 0");
    run(lines);
    std::string output = drive.read("OUT.TXT");
    EXPECT_TRUE(std::regex_match(output, std::regex(row.pattern))) << output;
    EXPECT_EQ(dosbox::exit_code(drive, "EL.TXT"), row.exit_code);
}

INSTANTIATE_TEST_SUITE_P(Dosbox, DoorOnDosVersion, ::testing::ValuesIn(version_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// On DOS 2 there is no extended error and no "fail" answer: both programs still do
// their whole work.
TEST_F(ProgramTest, BothProgramsDoTheirWorkOnDos2) {
    drive.write("DOOR.SYS", toolkit::drop_file("John Doe", "Home", "14400", drop_lines));
    drive.make_directory(display_directory);
    // A lone CR, as the Enter key gives it; the set-up writes CR LF into sysop.dat.
    drive.write("NAME.TXT", "Sysop Name\r");
    std::vector<std::string> lines = {"ver set 2 10"};
    // The set-up has to come first, because it writes the sysop file that the door then reads.
    // Each program gets an exit code file of its own.
    dosbox::add_command_with_exit_code(lines, "TOLVACFG < NAME.TXT > CFG.TXT", "EL1.TXT");
    dosbox::add_command_with_exit_code(lines, "TOLVA > DOOR.TXT", "EL2.TXT");
    lines.push_back("ver set 5 0");
    run(lines);
    EXPECT_EQ(dosbox::exit_code(drive, "EL1.TXT"), 0);
    EXPECT_EQ(dosbox::exit_code(drive, "EL2.TXT"), 0);
    EXPECT_EQ(drive.read("sysop.dat"), "Sysop Name\r\n");
    EXPECT_EQ(drive.read("QDINIT.BAT"), "Tolva\r\n");
    std::string output = drive.read("DOOR.TXT");
    std::string report = "\xFE" + added + "\r\n";
    ASSERT_GE(output.size(), report.size()) << output;
    // There are no old display files here, so the erase may have printed something ahead of the
    // report, and just the end is compared.
    EXPECT_EQ(output.substr(output.size() - report.size()), report) << output;
    EXPECT_NE(drive.read(clr).find("NODE 1:John Doe"), std::string::npos) << drive.read(clr);
    EXPECT_EQ(drive.read(clr).size(), drive.read(bbs).size());
}

// ---- memory and environment at start ----------------------------------------------------

// The end of TOLVA.COM's zeroed data, from the link map: the least memory it has above
// its image.
uint32_t data_end_of_tolva() {
    std::ifstream map(std::string(BUILD_DIR) + "/dos/obj/TOLVA.COM.map");
    std::string line;
    std::smatch found;
    while (std::getline(map, line))
        if (std::regex_search(line, found, std::regex("0x([0-9a-f]+) +__bss_end = \\.")))
            return static_cast<uint32_t>(std::stoul(found[1], nullptr, 16));
    return 0;
}

// The two memory failures are different stops: out_of_memory is the door's own error 7 with module
// and address, not_enough_memory a bare message with exit code 255.
enum class StartOutcome { record_added, sysop_called, out_of_memory, not_enough_memory };

struct StartCase {
    const char* name;
    int bytes_above_data;     // the program's block in bytes beyond its data; -1: all DOS has
    const char* environment;  // "" or the LAUNCH option of an environment of its own
    StartOutcome outcome;
};

void PrintTo(const StartCase& row, std::ostream* os) { *os << row.name; }

const StartCase start_cases[] = {
    // COMSPEC comes after 1.5 KB of other entries.
    {"comspec_last_in_a_1_5k_environment", -1, "env=0600", StartOutcome::record_added},
    // The largest padding that still leaves room (LAUNCH pads in 128-byte entries), and
    // one entry more.
    {"comspec_last_after_1664_bytes", -1, "env=0680", StartOutcome::record_added},
    {"comspec_last_after_1792_bytes", -1, "env=0700", StartOutcome::out_of_memory},
    {"environment_leaves_too_little_string_space", -1, "env=7F00", StartOutcome::out_of_memory},
    // The sysop calls: no command interpreter, which would find no memory left.
    {"block_under_64k_with_room", 16384, "", StartOutcome::sysop_called},
    // The least block the door runs in, and one paragraph less.
    {"block_just_large_enough", 12512, "", StartOutcome::sysop_called},
    {"block_a_paragraph_short_of_string_space", 12496, "", StartOutcome::out_of_memory},
    {"block_with_too_little_room_for_string_space", 6656, "", StartOutcome::out_of_memory},
    // The least block that still holds the stack, and one paragraph less.
    {"block_just_holding_the_stack", 4256, "", StartOutcome::out_of_memory},
    {"block_a_paragraph_short_of_the_stack", 4240, "", StartOutcome::not_enough_memory},
    {"block_without_room_for_the_stack", 2048, "", StartOutcome::not_enough_memory},
    {"block_just_past_the_data", 16, "", StartOutcome::not_enough_memory},
};

class StartMemory : public ProgramTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartMemory, RunsOrReportsOutOfMemory) {
    const StartCase& row = GetParam();
    const std::string old_record = "old record\r\n";
    drive.add_program("LAUNCH.COM");
    // Decides the name in the drop file: the sysop's outcome needs the caller to match SYSOP.dat
    // exactly.
    bool sysop = row.outcome == StartOutcome::sysop_called;
    drive.write("DOOR.SYS",
                toolkit::drop_file(sysop ? "Sysop Name" : "John Doe", "Home", "14400", drop_lines));
    drive.write("SYSOP.dat", "Sysop Name\r\n");
    drive.make_directory(display_directory);
    drive.write(clr, old_record);
    drive.write(bbs, old_record);
    std::string options = row.environment;
    if (row.bytes_above_data >= 0) {
        uint32_t data_end = data_end_of_tolva();
        // Without the map the sizes below would count from 0 and test something else, so the test
        // stops here.
        ASSERT_GT(data_end, 0u);
        char memory[16];
        // The size is given in paragraphs of 16 bytes, in hexadecimal. With a data end of 5000h
        // and 6656 bytes more, 27136 / 16 = 1696 gives mem=6A0. Rounding down loses at most 15
        // bytes, so even the row with 16 ends past the data.
        snprintf(memory, sizeof memory, "mem=%X", (data_end + row.bytes_above_data) / 16);
        options += std::string(" ") + memory;
    }

    // The redirection is LAUNCH's, and TOLVA writes through the same handle. The exit code
    // recorded is LAUNCH's as well, so it has to pass on the one of the program it started.
    run(dosbox::command_with_exit_code("LAUNCH " + options + " TOLVA.COM > OUT.TXT", "EL.TXT"));

    std::string output = drive.read("OUT.TXT");
    switch (row.outcome) {
    case StartOutcome::record_added:
        EXPECT_EQ(dosbox::exit_code(drive, "EL.TXT"), 0);
        // The whole output can be compared here: both display files exist, so ERASE has nothing to
        // complain about.
        EXPECT_EQ(output, "\xFE" + added + "\r\n");
        // The old text must be gone, which tells a replaced file from one that was appended to.
        EXPECT_EQ(drive.read(clr).find(old_record), std::string::npos) << drive.read(clr);
        EXPECT_NE(drive.read(clr).find("NODE 1:John Doe"), std::string::npos) << drive.read(clr);
        break;
    case StartOutcome::sysop_called:
        EXPECT_EQ(dosbox::exit_code(drive, "EL.TXT"), 0);
        EXPECT_EQ(output, "\xFE" + sysop_called + "\r\n");
        EXPECT_EQ(drive.read(clr), old_record);
        break;
    case StartOutcome::out_of_memory:
        EXPECT_EQ(dosbox::exit_code(drive, "EL.TXT"), 7);
        EXPECT_TRUE(
            std::regex_match(output, std::regex("\r\nOut of memory in module TOLVA    at address "
                                                "[0-9A-F]{4}:[0-9A-F]{4}\r\n")))
            << output;
        // The old record is still there, so the door ran out of memory before it erased anything.
        EXPECT_EQ(drive.read(clr), old_record);
        break;
    case StartOutcome::not_enough_memory:
        EXPECT_EQ(dosbox::exit_code(drive, "EL.TXT"), 255);
        // Neither module nor address is given, unlike the report for error 7.
        EXPECT_EQ(output, "\r\nNot enough memory\r\n");
        EXPECT_EQ(drive.read(clr), old_record);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Dosbox, StartMemory, ::testing::ValuesIn(start_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the set-up -------------------------------------------------------------------------

struct SetupCase {
    const char* name;
    // Ends in a lone CR, which stands for the Enter key.
    const char* input;         // standard input
    const char* batch_before;  // QDINIT.BAT before the run, nullptr when missing
    const char* sysop_after;
    const char* batch_after;
};

void PrintTo(const SetupCase& row, std::ostream* os) { *os << row.name; }

const SetupCase setup_cases[] = {
    {"first_run", "Sysop Name\r", nullptr, "Sysop Name\r\n", "Tolva\r\n"},
    {"blanks_kept", "  Sysop Name \r", "@echo off\r\n", "  Sysop Name \r\n",
     "@echo off\r\nTolva\r\n"},
    {"empty_name", "\r", "@echo off\r\n", "\r\n", "@echo off\r\nTolva\r\n"},
    {"batch_ends_with_ctrl_z", "Doe, John\r", "@echo off\r\n\x1A", "Doe, John\r\n",
     "@echo off\r\nTolva\r\n"},
    {"batch_without_last_line_end", "Sysop\r", "@echo off", "Sysop\r\n", "@echo off\r\nTolva\r\n"},
    {"backspace_in_redirected_input", "Sysopx\bX\r", nullptr, "SysopX\r\n", "Tolva\r\n"},
};

class SetupRedirected : public ProgramTest, public ::testing::WithParamInterface<SetupCase> {};

TEST_P(SetupRedirected, WritesTheSameFilesAsTheNativeSetup) {
    const SetupCase& row = GetParam();
    // An old name that is longer than some of the new ones, so remains of it would show after the
    // run.
    write_both("sysop.dat", "Old Name\r\n");
    if (row.batch_before) write_both("QDINIT.BAT", row.batch_before);
    write_both("NAME.TXT", row.input);
    link_native_interpreter();

    run(dosbox::command_with_exit_code("TOLVACFG < NAME.TXT > OUT.TXT", "EL.TXT"));
    // The native program gets the same bytes as a string that the DOS one reads from NAME.TXT.
    toolkit::ProgramRun native_run =
        dosbox::run_native(native, native_program("tolvacfg"), "", row.input);

    EXPECT_EQ(dosbox::exit_code(drive, "EL.TXT"), 0);
    EXPECT_EQ(drive.read("sysop.dat"), row.sysop_after);
    EXPECT_EQ(drive.read("QDINIT.BAT"), row.batch_after);
    EXPECT_EQ(native_run.exit_code, 0);
    // The files have already been held against the table, so this also ties the native program to
    // the table's values.
    EXPECT_EQ(native.read("sysop.dat"), drive.read("sysop.dat"));
    EXPECT_EQ(native.read("QDINIT.BAT"), drive.read("QDINIT.BAT"));
}

INSTANTIATE_TEST_SUITE_P(Dosbox, SetupRedirected, ::testing::ValuesIn(setup_cases),
                         [](const auto& info) { return std::string(info.param.name); });

class SetupStartLine : public ProgramTest,
                       public ::testing::WithParamInterface<e2e::StartLineCase> {};

TEST_P(SetupStartLine, AddedOnALineOfItsOwnWhereNoLineStartsTheDoor) {
    const e2e::StartLineCase& row = GetParam();
    write_both("QDINIT.BAT", row.before);
    write_both("NAME.TXT", "Sysop\r");
    link_native_interpreter();

    run(dosbox::command_with_exit_code("TOLVACFG < NAME.TXT > OUT.TXT", "EL.TXT"));
    toolkit::ProgramRun native_run =
        dosbox::run_native(native, native_program("tolvacfg"), "", "Sysop\r");

    EXPECT_EQ(dosbox::exit_code(drive, "EL.TXT"), 0);
    EXPECT_EQ(drive.read("QDINIT.BAT"), row.after);
    EXPECT_EQ(native_run.exit_code, 0);
    EXPECT_EQ(native.read("QDINIT.BAT"), row.after);
}

INSTANTIATE_TEST_SUITE_P(Dosbox, SetupStartLine, ::testing::ValuesIn(e2e::start_line_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Keys as KEYS.COM takes them: scan code and character, four hexadecimal digits.
namespace key {
const char* const a = "1E61";
const char* const b = "3062";
const char* const c = "2E63";
const char* const d = "2064";
const char* const X = "2D58";
const char* const blank = "3920";
const char* const enter = "1C0D";
const char* const backspace = "0E08";
const char* const tab = "0F09";
const char* const esc = "011B";
// From here to ctrl_end the character byte is 00: these keys are known by their scan code alone.
const char* const left = "4B00";
const char* const right = "4D00";
const char* const home = "4700";
const char* const end = "4F00";
const char* const ins = "5200";
const char* const del = "5300";
const char* const ctrl_left = "7300";
const char* const ctrl_end = "7500";
const char* const ctrl_break = "0000";
}  // namespace key

struct KeysCase {
    const char* name;
    // At most 15 keys fit the BIOS buffer, Enter included; the longest row has eight.
    std::vector<const char*> keys;
    const char* sysop_after;
};

void PrintTo(const KeysCase& row, std::ostream* os) { *os << row.name; }

// Typing overwrites unless Ins has been pressed: "ab", Home, X gives "Xb", with Ins "Xab".
// Backspace in the first column deletes under the cursor, so "ab" becomes "b". Tab goes to column
// 8, seven blanks after "a". Ctrl-Left in "ab cd" goes to the "c", which X then replaces. Enter
// takes the whole line wherever the cursor stands.
const KeysCase keys_cases[] = {
    {"typed", {key::a, key::b, key::enter}, "ab\r\n"},
    {"backspace_at_start_deletes_under_cursor",
     {key::a, key::b, key::left, key::left, key::backspace, key::enter},
     "b\r\n"},
    {"right_at_end_types_a_blank", {key::a, key::b, key::right, key::enter}, "ab \r\n"},
    {"overwrite_at_start", {key::a, key::b, key::home, key::X, key::enter}, "Xb\r\n"},
    {"insert_at_start", {key::a, key::b, key::home, key::ins, key::X, key::enter}, "Xab\r\n"},
    {"esc_clears", {key::a, key::b, key::c, key::esc, key::d, key::enter}, "d\r\n"},
    {"tab_to_next_stop", {key::a, key::tab, key::b, key::enter}, "a       b\r\n"},
    {"ctrl_left_to_word_start",
     {key::a, key::b, key::blank, key::c, key::d, key::ctrl_left, key::X, key::enter},
     "ab Xd\r\n"},
    {"ctrl_end_deletes_to_end",
     {key::a, key::b, key::c, key::d, key::home, key::right, key::ctrl_end, key::enter},
     "a\r\n"},
    {"del_under_cursor", {key::a, key::b, key::c, key::home, key::del, key::enter}, "bc\r\n"},
    {"enter_in_the_middle", {key::a, key::b, key::c, key::left, key::left, key::enter}, "abc\r\n"},
    {"end_then_type", {key::a, key::b, key::home, key::end, key::c, key::enter}, "abc\r\n"},
};

class SetupKeys : public ProgramTest, public ::testing::WithParamInterface<KeysCase> {};

TEST_P(SetupKeys, EditTheNameAsTheKeyTableSays) {
    const KeysCase& row = GetParam();
    std::string command = "KEYS";
    for (const char* k : row.keys) command += std::string(" ") + k;
    // The keys wait in the BIOS buffer while the recording lines run; those lines read no
    // keyboard, so the keys are still there for TOLVACFG.
    std::vector<std::string> lines = dosbox::command_with_exit_code(command, "KEYS.TXT");
    // Nothing is redirected: the set-up must read the keyboard for the keys to reach it.
    dosbox::add_command_with_exit_code(lines, "TOLVACFG", "EL.TXT");
    run(lines);
    // KEYS answers with the number of keys refused. Checking it first keeps a lost key from
    // looking like an editing error.
    EXPECT_EQ(dosbox::exit_code(drive, "KEYS.TXT"), 0);
    EXPECT_EQ(dosbox::exit_code(drive, "EL.TXT"), 0);
    EXPECT_EQ(drive.read("sysop.dat"), row.sysop_after);
    EXPECT_EQ(drive.read("QDINIT.BAT"), "Tolva\r\n");
}

INSTANTIATE_TEST_SUITE_P(Dosbox, SetupKeys, ::testing::ValuesIn(keys_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramTest, SetupShowsThePromptAndTheTypedName) {
    drive.write("sysop.dat", "Old Name\r\n");  // so that ERASE prints nothing
    // The keys are a, b and Enter.
    run({"@echo off", "cls", "KEYS 1E61 3062 1C0D", "TOLVACFG", "SCRDUMP"});
    std::string screen = drive.read("SCREEN.DAT");
    ASSERT_EQ(screen.size(), 4000u);
    // The prompt and the typed text have the same attribute, 07, and follow each other directly in
    // the first row. The rest of the screen is not compared.
    std::string expected;
    for (char c : std::string("Enter YOUR Caller Name [first letter capital] :ab"))
        expected += std::string(1, c) + "\x07";
    EXPECT_EQ(screen.substr(0, expected.size()), expected);
    EXPECT_EQ(drive.read("sysop.dat"), "ab\r\n");
}

TEST_F(ProgramTest, CtrlBreakAtTheNamePromptStopsWithAnEmptySysopFile) {
    drive.write("QDINIT.BAT", "@echo off\r\n");
    // Typed text followed by the key that Ctrl-Break leaves, with no Enter: "ab" must not be taken
    // for a finished name.
    std::vector<std::string> lines = {"KEYS 1E61 3062 0000"};
    dosbox::add_command_with_exit_code(lines, "TOLVACFG > OUT.TXT", "EL.TXT");
    run(lines);
    // A break counts as an ordinary end, so a batch file that tests ERRORLEVEL goes on.
    EXPECT_EQ(dosbox::exit_code(drive, "EL.TXT"), 0);
    std::string output = drive.read("OUT.TXT");
    ASSERT_GE(output.size(), 7u);
    // "*Break*" has seven characters and must be the last output, so no line end and no prompt
    // come after it.
    EXPECT_EQ(output.substr(output.size() - 7), "*Break*") << output;
    // Both checks are needed: the file was created before the name was asked for, and nothing was
    // written to it.
    EXPECT_TRUE(drive.exists("sysop.dat"));
    EXPECT_EQ(drive.read("sysop.dat"), "");
    // The line for the batch file is added after the name is complete, so a break leaves the file
    // as it was.
    EXPECT_EQ(drive.read("QDINIT.BAT"), "@echo off\r\n");
}

// Ctrl-C (byte 3) in a redirected standard input: the type-ahead is emptied without
// reading that input again (DOSBox's 0Ch would read it for ever at its end), "*Break*"
// follows the typed text, no end prompt, and the batch goes on.
std::string repeated(const std::string& text, int count) {
    std::string all;
    for (int i = 0; i < count; ++i) all += text;
    return all;
}

struct RedirectedBreakCase {
    const char* name;
    const char* command;
};

void PrintTo(const RedirectedBreakCase& row, std::ostream* os) { *os << row.name; }

const RedirectedBreakCase redirected_break_cases[] = {
    {"output_to_a_file", "TOLVACFG < NAME.TXT > OUT.TXT"},
    {"output_on_the_screen", "TOLVACFG < NAME.TXT"},
};

class SetupRedirectedBreak : public ProgramTest,
                             public ::testing::WithParamInterface<RedirectedBreakCase> {};

TEST_P(SetupRedirectedBreak, EndsWithBreakAndDoesNotHang) {
    const RedirectedBreakCase& row = GetParam();
    drive.write("sysop.dat", "Old Name\r\n");  // so that ERASE prints nothing
    drive.write("QDINIT.BAT", "@echo off\r\n");
    // The input ends with the Ctrl-C byte and has no CR, so the break is the one way this entry
    // can end.
    drive.write("NAME.TXT", "Rick\x03");
    // A key typed ahead on the keyboard is emptied from its buffer: afterwards the
    // buffer takes all of its 15 keys again.
    std::vector<std::string> lines = console_run({"KEYS 1E61"}, row.command);
    // If the "a" typed ahead were still in the buffer, one of these 15 keys would be refused and
    // the exit code would be 1. This comes after SCRDUMP so as not to disturb the saved screen.
    dosbox::add_command_with_exit_code(lines, "KEYS" + repeated(" 1E61", 15), "REFUSED.TXT");
    run(lines);
    EXPECT_EQ(dosbox::exit_code(drive, "EL.TXT"), 0) << "the break stop";
    EXPECT_EQ(dosbox::exit_code(drive, "REFUSED.TXT"), 0) << "keys left in the buffer";
    const std::string prompt = "Enter YOUR Caller Name [first letter capital] :";
    const std::string break_line = prompt + "Rick*Break*";
    std::string screen = drive.read("SCREEN.DAT");
    ASSERT_EQ(screen.size(), 4000u);
    // The two rows differ in where the output went, and the file's presence tells which one this
    // is.
    if (drive.exists("OUT.TXT")) {
        std::string output = drive.read("OUT.TXT");
        EXPECT_EQ(output, prompt + "*Break*") << "typed text is not echoed to a file";
        EXPECT_EQ(screen_row(screen, 0), padded(""));
    } else {
        EXPECT_EQ(screen_row(screen, 0), padded(break_line));
        EXPECT_EQ(screen_row(screen, 1), padded("")) << "no end prompt";
    }
    // The old name is gone although no new one was entered: the file is emptied before the prompt.
    EXPECT_EQ(drive.read("sysop.dat"), "");
    EXPECT_EQ(drive.read("QDINIT.BAT"), "@echo off\r\n");
}

INSTANTIATE_TEST_SUITE_P(Dosbox, SetupRedirectedBreak, ::testing::ValuesIn(redirected_break_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramTest, CtrlBreakOnTheConsoleShowsBreakAfterTheTextThenTheEndPrompt) {
    drive.write("sysop.dat", "Old Name\r\n");  // so that ERASE prints nothing
    // Two lots of keys: the first types "ab" and breaks. The second comes later, as the break
    // empties the buffer and the end prompt still needs a key.
    run(console_run({"KEYS 1E61 3062 0000", "KEYS /LATER 1C0D"}, "TOLVACFG"));
    EXPECT_EQ(dosbox::exit_code(drive, "EL.TXT"), 0);
    std::string screen = drive.read("SCREEN.DAT");
    ASSERT_EQ(screen.size(), 4000u);
    EXPECT_EQ(screen_row(screen, 0),
              padded("Enter YOUR Caller Name [first letter capital] :ab*Break*"));
    EXPECT_EQ(screen_row(screen, 1), padded("Hit any key to return to system"));
    EXPECT_EQ(drive.read("sysop.dat"), "");
    // The batch file did not exist before, and a set-up that was broken off must not create it.
    EXPECT_FALSE(drive.exists("QDINIT.BAT"));
}

// ---- twice in one session ---------------------------------------------------------------

TEST_F(ProgramTest, BothProgramsRunTwiceInOneSessionAlike) {
    drive.write("DOOR.SYS", toolkit::drop_file("John Doe", "Home", "14400", drop_lines));
    drive.make_directory(display_directory);
    drive.write("NAME1.TXT", "Sysop Name\r");
    drive.write("NAME2.TXT", "Other Name\r");
    std::vector<std::string> lines;
    dosbox::add_command_with_exit_code(lines, "TOLVACFG < NAME1.TXT > CFG1.TXT", "EL1.TXT");
    dosbox::add_command_with_exit_code(lines, "TOLVA > DOOR1.TXT", "EL2.TXT");
    lines.push_back("copy QD\\DISPLAY\\QDNOD1.CLR FIRST.CLR");
    dosbox::add_command_with_exit_code(lines, "TOLVA > DOOR2.TXT", "EL3.TXT");
    dosbox::add_command_with_exit_code(lines, "TOLVACFG < NAME2.TXT > CFG2.TXT", "EL4.TXT");
    run(lines);
    for (const char* file : {"EL1.TXT", "EL2.TXT", "EL3.TXT", "EL4.TXT"})
        EXPECT_EQ(dosbox::exit_code(drive, file), 0) << file;
    std::string report = "\xFE" + added + "\r\n";
    for (const char* file : {"DOOR1.TXT", "DOOR2.TXT"}) {
        std::string output = drive.read(file);
        ASSERT_GE(output.size(), report.size()) << file;
        EXPECT_EQ(output.substr(output.size() - report.size()), report) << file << ": " << output;
    }
    // The second door run replaced the record with one of the same form.
    EXPECT_EQ(without_time(drive.read(clr)), without_time(drive.read("FIRST.CLR")));
    EXPECT_EQ(drive.read("sysop.dat"), "Other Name\r\n");
    EXPECT_EQ(drive.read("QDINIT.BAT"), "Tolva\r\n") << "the second set-up added a start line";
}

}  // namespace

// ---- the host's conventions on DOS ----------------------------------------------------

// DOS keeps its line ends: an LF-only drop file is one run-together item.
TEST_F(ProgramTest, AnLfOnlyDropFileGives62) {
    // The same 17 lines as elsewhere apart from the line end. The door wants eleven items and
    // finds one, hence error 62.
    std::string drop = toolkit::drop_file(
        {.name = "John Doe", .from = "Home", .line_count = drop_lines, .line_end = "\n"});
    drive.write("DOOR.SYS", drop);
    drive.write("SYSOP.dat", "Sysop Name\r\n");
    drive.make_directory(display_directory);
    drive.write(clr, "old\r\n");
    run(dosbox::command_with_exit_code("TOLVA > OUT.TXT", "EL.TXT"));
    EXPECT_TRUE(std::regex_match(drive.read("OUT.TXT"),
                                 std::regex("\r\nInput past end of file in module TOLVA    at "
                                            "address [0-9A-F]{4}:[0-9A-F]{4}\r\n")))
        << drive.read("OUT.TXT");
    EXPECT_EQ(dosbox::exit_code(drive, "EL.TXT"), 62);
    // The drop file is read before anything is erased, so the old record survives the error.
    EXPECT_EQ(drive.read(clr), "old\r\n");
}

// -N 2 -D C:\NODE2: the node's DORINFO2.DEF found in the directory (before DORINFO1.DEF),
// then a DOOR32.SYS named by -D; C:SYSOP.dat stays in the current directory.
TEST_F(ProgramTest, TheDropFileOfNode2FromItsDirectory) {
    drive.write("SYSOP.dat", "Sysop Name\r\n");
    drive.make_directory(display_directory);
    drive.make_directory("NODE2");
    drive.make_directory("NODE3");
    drive.write("NODE2/DORINFO1.DEF", "not node 2's\r\n");
    drive.write("NODE2/DORINFO2.DEF",
                toolkit::crlf_lines({"TOLVA BBS", "SYSOP", "NAME", "COM1", "38400 BAUD,N,8,1", "0",
                                     "KARI", "NORDMANN", "BERGEN", "1", "30", "60"}));
    drive.write("NODE3/DOOR32.SYS",
                toolkit::crlf_lines({"2", "-1", "115200", "BBS", "3", "Ola Nordmann", "ola", "10",
                                     "60", "1", "3"}));
    const struct {
        const char* node;
        const char* command;
        std::string shown;
    } runs[] = {{"2", "TOLVA -N 2 -D C:\\NODE2", "KARI NORDMANN   From:BERGEN   COM1:38400"},
                {"3", "TOLVA /n3 /dC:\\NODE3\\DOOR32.SYS", "Ola Nordmann   From:   TELNET:115200"}};
    for (const auto& r : runs) {
        SCOPED_TRACE(r.command);
        std::string node = r.node;
        std::vector<std::string> batch = {"@echo off"};
        dosbox::add_command_with_exit_code(batch, r.command + std::string(" > O.TXT"), "E.TXT");
        run(batch);
        EXPECT_EQ(dosbox::exit_code(drive, "E.TXT"), 0);
        // The report names the display files the record went to.
        std::smatch named;
        std::string report = drive.read("O.TXT");
        ASSERT_TRUE(std::regex_search(report, named, std::regex("Added to (QDNOD[0-9]+) Files")))
            << report;
        std::string record = drive.read(display_directory + "/" + named[1].str() + ".BBS");
        EXPECT_NE(record.find(":" + r.shown + "\r\n"), std::string::npos) << record;
    }
}

// A tail of "/?" shows the usage and touches nothing; any other tail is ignored.
TEST_F(ProgramTest, SlashQuestionMarkShowsTheUsageAndTouchesNothing) {
    // The list serves twice, to set up the drive and to compare it afterwards, so a file added
    // here is checked as well.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"DOOR.SYS", toolkit::drop_file("John Doe", "Home", "14400", drop_lines)},
        {"SYSOP.dat", "Sysop Name\r\n"},
        {"QDINIT.BAT", "qd\r\n"},
        {clr, "old clr\r\n"},
        {bbs, "old bbs\r\n"}};
    drive.make_directory(display_directory);
    for (const auto& [path, bytes] : files) drive.write(path, bytes);
    std::vector<std::string> lines;
    dosbox::add_command_with_exit_code(lines, "TOLVA /? > U1.TXT", "EL1.TXT");
    // No keys are given: if the set-up went on to ask for a name, the session would end at its
    // time limit.
    dosbox::add_command_with_exit_code(lines, "TOLVACFG /? > U2.TXT", "EL2.TXT");
    // Blanks before and after the option must make no difference.
    dosbox::add_command_with_exit_code(lines, "TOLVA    /?   > U3.TXT", "EL3.TXT");
    run(lines);
    for (const auto& [path, bytes] : files) EXPECT_EQ(drive.read(path), bytes) << path;
    struct Expected {
        const char* output;
        const char* exit_file;
        const char* first_line;
    };
    for (const Expected& e : {Expected{"U1.TXT", "EL1.TXT", "Usage: TOLVA [/?]\r\n"},
                              Expected{"U2.TXT", "EL2.TXT", "Usage: TOLVACFG [/?]\r\n"},
                              Expected{"U3.TXT", "EL3.TXT", "Usage: TOLVA [/?]\r\n"}}) {
        std::string usage = drive.read(e.output);
        // rfind with position 0 can match at the very start and nowhere else, so this means
        // "begins with".
        EXPECT_EQ(usage.rfind(e.first_line, 0), 0u) << usage;
        EXPECT_NE(usage.find("COMSPEC"), std::string::npos) << usage;
        // DOS_DRIVE_ variables belong to the native programs and have no place in the DOS help
        // text.
        EXPECT_EQ(usage.find("DOS_DRIVE_"), std::string::npos) << usage;
        EXPECT_EQ(dosbox::exit_code(drive, e.exit_file), 0) << e.output;
    }
}

// The .COM files carry only what DOS can show: none of the Linux build's help lines.
TEST(ProgramFiles, CarryNoLinuxHelpText) {
    std::string log;
    ASSERT_TRUE(dosbox::programs_built(&log)) << log;
    for (const char* program : {"TOLVA.COM", "TOLVACFG.COM"}) {
        std::ifstream file(dosbox::program_path(program), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty()) << program;
        EXPECT_NE(bytes.find("Usage: @ [/?]"), std::string::npos) << program << ": DOS usage";
        for (const char* linux_text : {"DOS_DRIVE_", "doscmd", "--help", "--version", "See @(1)",
                                       "Try '@", "Files are named by DOS paths"})
            EXPECT_EQ(bytes.find(linux_text), std::string::npos) << program << ": " << linux_text;
    }
}

// The node in the tail, as a DOS BBS's batch file passes it: each run writes its display
// node's files with its caller's node in the data line and leaves the other nodes' files.
TEST_F(ProgramTest, TheNodeInTheTailNamesTheFilesAndTheDataLine) {
    drive.write("DOOR.SYS", toolkit::drop_file("John Doe", "Home", "14400", drop_lines));
    drive.write("SYSOP.dat", "Sysop Name\r\n");
    drive.make_directory(display_directory);
    for (const char* name : {"QDNOD1", "QDNOD2", "QDNOD3", "QDNOD12"})
        for (const char* extension : {".CLR", ".BBS"})
            drive.write(display_directory + "/" + name + extension, "old\r\n");
    struct Case {
        const char* tail;
        const char* files;  // the display files written
        const char* node;   // in the data line
    };
    const Case cases[] = {
        {"-N 2", "QDNOD2", "2"},
        {"/n12", "QDNOD12", "12"},
        {"/N\t3 -f 1", "QDNOD1", "3"},
    };
    std::vector<std::string> batch = {"@echo off"};
    int number = 0;
    for (const Case& c : cases) {
        std::string n = std::to_string(++number);
        dosbox::add_command_with_exit_code(
            batch, std::string("TOLVA ") + c.tail + " > O" + n + ".TXT", "E" + n + ".TXT");
    }
    run(batch);
    number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        std::string n = std::to_string(++number);
        EXPECT_EQ(dosbox::exit_code(drive, "E" + n + ".TXT"), 0);
        EXPECT_EQ(drive.read("O" + n + ".TXT"),
                  std::string("\xFE Last Caller Added to ") + c.files + " Files.\r\n");
        for (const char* extension : {".CLR", ".BBS"}) {
            std::string file = drive.read(display_directory + "/" + c.files + extension);
            EXPECT_NE(file.find(std::string("  NODE ") + c.node + ":John Doe   From:Home"),
                      std::string::npos)
                << file;
        }
    }
    EXPECT_EQ(drive.read(display_directory + "/QDNOD3.CLR"), "old\r\n");
    EXPECT_EQ(drive.read(display_directory + "/QDNOD3.BBS"), "old\r\n");
}

// A wrong tail: the door names the first wrong switch or value on the console (standard
// error) and ends with 2, and no file is read or written; the report stays unwritten.
TEST_F(ProgramTest, AWrongTailIsNamedAndTouchesNothing) {
    drive.write("DOOR.SYS", toolkit::drop_file("John Doe", "Home", "14400", drop_lines));
    drive.write("SYSOP.dat", "Sysop Name\r\n");
    drive.make_directory(display_directory);
    drive.write(clr, "old\r\n");
    drive.write(bbs, "old\r\n");
    struct Case {
        const char* tail;
        std::string line;
    };
    const Case cases[] = {
        {"--help", "TOLVA: unknown option '--help'"},
        {"-N 0", "TOLVA: invalid node '0' (a number from 1 to 999)"},
        {"/n1000", "TOLVA: invalid node '1000' (a number from 1 to 999)"},
        {"/N x", "TOLVA: invalid node 'x' (a number from 1 to 999)"},
        {"-N 2 -D", "TOLVA: option '-D' needs a value"},
        {"/K 100", "TOLVA: invalid number of callers to keep '100' (a number from 1 to 99)"},
        {"/F0", "TOLVA: invalid display node '0' (a number from 1 to 999)"},
        {"/X", "TOLVA: unknown option '/X'"},
        {"NODE2", "TOLVA: unexpected argument 'NODE2'"},
    };
    std::vector<std::string> batch = {"@echo off"};
    int number = 0;
    for (const Case& c : cases) {
        std::string n = std::to_string(++number);
        batch.push_back("cls");
        dosbox::add_command_with_exit_code(
            batch, std::string("TOLVA ") + c.tail + " > O" + n + ".TXT", "E" + n + ".TXT");
        batch.push_back("SCRDUMP");
        batch.push_back("ren SCREEN.DAT S" + n + ".DAT");
    }
    run(batch);
    number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        std::string n = std::to_string(++number);
        EXPECT_EQ(dosbox::exit_code(drive, "E" + n + ".TXT"), 2);
        EXPECT_EQ(drive.read("O" + n + ".TXT"), "") << "no report";
        std::string screen = drive.read("S" + n + ".DAT");
        ASSERT_EQ(screen.size(), 4000u);
        EXPECT_EQ(screen_row(screen, 0), padded(c.line));
        EXPECT_EQ(screen_row(screen, 1), padded(""));
    }
    EXPECT_EQ(drive.read(clr), "old\r\n");
    EXPECT_EQ(drive.read(bbs), "old\r\n");
}
