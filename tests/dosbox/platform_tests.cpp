// The DOS platform layer in DOSBox, through the PLATEST.COM checks: files, drives and
// directories, environment, clock, standard handles, Ctrl-C checking, memory and
// load-and-execute, the interrupt handlers, video BIOS and text memory, keyboard BIOS.
// Expected values are what DOS (DOSBox 0.74, DOS 5.00, S3 VGA) answers.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "dosbox.h"

namespace {

using Lines = std::multimap<std::string, std::string>;

// "name value" lines of a PLATEST output file.
Lines parse(const std::string& text) {
    Lines lines;
    size_t start = 0;
    // A last line without CR LF is taken up to the end of the text; start then lands two past the
    // end, which ends the loop.
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        size_t blank = line.find(' ');
        // The name ends at the first blank and later blanks stay in the value: "environment
        // TOLVATEST=Hello World" gives "TOLVATEST=Hello World". A line without a blank becomes a
        // name with an empty value.
        lines.emplace(line.substr(0, blank),
                      blank == std::string::npos ? "" : line.substr(blank + 1));
        start = end + 2;
    }
    return lines;
}

// For names that are printed once, because find may return any of several equal names. "<missing>"
// tells an absent line from one with an empty value.
std::string value(const Lines& lines, const std::string& name) {
    auto found = lines.find(name);
    return found == lines.end() ? "<missing>" : found->second;
}

// A multimap keeps equal names in the order of insertion, so the values come back in the order
// PLATEST printed them. The key and environment tests depend on that.
std::vector<std::string> values(const Lines& lines, const std::string& name) {
    std::vector<std::string> all;
    for (auto [at, end] = lines.equal_range(name); at != end; ++at) all.push_back(at->second);
    return all;
}

struct Expected {
    const char* name;
    const char* value;
};

// Lines are looked up by name, so their order in the output is free and a line that the table
// leaves out goes unchecked. The whole output follows a mismatch, since one wrong value often
// needs its neighbours to explain it.
void expect_lines(const Lines& lines, const std::vector<Expected>& table, const std::string& text) {
    for (const Expected& row : table)
        EXPECT_EQ(value(lines, row.name), row.value) << row.name << "\nin:\n" << text;
}

class PlatformTest : public ::testing::Test {
protected:
    // A failed assertion here makes GoogleTest skip the test body, so an unbuilt program shows up
    // as one clear message and not as a series of wrong values.
    void SetUp() override {
        std::string log;
        ASSERT_TRUE(dosbox::programs_built(&log)) << log;
        drive.add_program("PLATEST.COM");
    }

    // Runs the batch lines; the session must end by itself.
    void run(const std::vector<std::string>& lines) {
        // ASSERT_TRUE leaves this helper, not the test that called it: after a session that timed
        // out, the checks still run on whatever files are there.
        dosbox::Run session = dosbox::run(drive, lines);
        ASSERT_TRUE(session.finished) << session.log;
    }

    // GoogleTest makes a new fixture for each test, so every test starts with a drive of its own
    // that holds PLATEST.COM and nothing from earlier tests.
    dosbox::Drive drive;
};

TEST_F(PlatformTest, FilesCreateWriteSeekReadCloseAndTheirErrors) {
    drive.make_directory("SUB");
    run({"PLATEST files > OUT.TXT"});
    std::string text = drive.read("OUT.TXT");
    // The positions hang together: six bytes are written, a read of three from position 2 gives
    // "cde" and ends at 5, and the end of the file is at 6.
    expect_lines(parse(text),
                 {
                     {"create-error", "0000"},
                     {"write-error", "0000"},
                     {"write-count", "6"},
                     {"seek-start-error", "0000"},
                     {"seek-start-position", "2"},
                     {"read-count", "3"},
                     {"read-bytes", "cde"},
                     {"seek-end-position", "5"},
                     {"seek-end-length", "6"},
                     {"close-error", "0000"},
                     {"open-read-error", "0000"},
                     {"write-read-only-error", "0005"},  // access denied
                     {"read-closed-error", "0006"},      // invalid handle
                     {"whole-file", "abcdefgh"},
                     {"read-at-end-count", "0"},
                     {"open-write-error", "0000"},
                     {"read-write-only-error", "0005"},
                     {"open-missing-error", "0002"},      // file not found
                     {"open-missing-dir-error", "0003"},  // path not found
                     {"create-missing-dir-error", "0003"},
                     {"open-directory-error", "0005"},
                 },
                 text);
    // Read from the host after the session, so the bytes must have reached the file and not just
    // PLATEST's own view of it.
    EXPECT_EQ(drive.read("T1.DAT"), "abcdefgh");
}

TEST_F(PlatformTest, SystemVersionDirectoryEnvironmentClockHandlesAndBreakChecking) {
    drive.make_directory("SUB");
    // PLATEST runs from SUB to have a current directory worth reporting; the program and its
    // output file therefore need a leading backslash to be found in the root.
    run({"set TOLVATEST=Hello World", "cd SUB", "\\PLATEST system > \\OUT.TXT", "cd \\"});
    std::string text = drive.read("OUT.TXT");
    Lines lines = parse(text);
    // The drive counts from A as 0, so C is 2, and the directory comes without a leading
    // backslash. The version has the major number in its high byte: 0500 is 5.00.
    expect_lines(lines,
                 {
                     {"version", "0500"},
                     {"drive", "2"},
                     {"directory-error", "0000"},
                     {"directory", "SUB"},
                     {"directory-z-error", "0000"},
                     {"directory-y-error", "000F"},  // invalid drive
                     {"device-info-0", "83"},        // the console: device, input, output
                     {"device-info-1", "02"},        // a file on drive C (bits 0-5)
                     {"device-info-99", "00"},
                     {"break-on", "1"},
                     {"break-off", "0"},
                     {"code-segment-is-cs", "1"},
                     {"code-offset-is-near", "1"},
                     {"string-space-above-data", "1"},
                     {"string-space-within-64k", "1"},
                     {"string-space-at-least-16k", "1"},
                     {"string-space-holds", "1"},
                 },
                 text);
    // The whole list is compared, so an extra, missing or reordered "environment" line fails too.
    // The blank inside the second value must survive.
    EXPECT_EQ(values(lines, "environment"),
              (std::vector<std::string>{"COMSPEC=Z:\\COMMAND.COM", "TOLVATEST=Hello World"}))
        << text;
    // The clock's value cannot be foretold, so the form and the ranges are checked. Leading zeros
    // are optional: 9:5:7.3 passes, 24:00:00.0 does not.
    EXPECT_TRUE(
        std::regex_match(value(lines, "time"),
                         std::regex("([01]?[0-9]|2[0-3]):[0-5]?[0-9]:[0-5]?[0-9]\\.[0-9]{1,2}")))
        << value(lines, "time");
}

// LAUNCH gives PLATEST a block of 254 padding entries of 128 bytes, then COMSPEC, then
// TOLVAEND: 32512 + 23 + 14 bytes and the ending NUL, near DOS's 32 KB limit.
TEST_F(PlatformTest, TheWholeEnvironmentIsCopiedUpToItsLastEntry) {
    drive.add_program("LAUNCH.COM");
    // The size is hexadecimal: 7F00h is 32512, the 254 padding entries of 128 bytes.
    run({"LAUNCH env=7F00 PLATEST.COM system > OUT.TXT"});
    std::string text = drive.read("OUT.TXT");
    Lines lines = parse(text);
    EXPECT_EQ(values(lines, "environment"),
              (std::vector<std::string>{"COMSPEC=Z:\\COMMAND.COM", "TOLVAEND=last"}))
        << text;
    // 254 padding entries, COMSPEC and TOLVAEND make 256. The bytes are 32512 + 23 + 14 and one
    // more for the ending NUL, 32550 in all, so a copy that stops early or drops the end shows in
    // one of the two counts.
    EXPECT_EQ(value(lines, "environment-entries"), "256") << text;
    EXPECT_EQ(value(lines, "environment-bytes"), "32550") << text;
    EXPECT_EQ(value(lines, "string-space-holds"), "1") << text;
}

TEST_F(PlatformTest, ExecuteRunsTheInterpreterWithMemoryLentAndTakenBack) {
    run({"PLATEST exec > OUT.TXT"});
    std::string text = drive.read("OUT.TXT");
    // Files are looked for after the interpreter has run: both X1 files must be gone while X2
    // stays, which shows that the erase kept to its pattern.
    expect_lines(parse(text),
                 {
                     {"grow-error", "0000"},
                     {"lend-error", "0000"},
                     {"lend-keeps-up-to-the-string-space", "1"},
                     {"lend-some", "1"},
                     {"execute-error", "0000"},
                     {"take-back-error", "0000"},
                     {"take-back-all", "1"},
                     {"x1-a-exists", "0"},  // ERASE X1.* took both
                     {"x1-b-exists", "0"},
                     {"x2-a-exists", "1"},
                     {"inherited-handle-write-error", "0000"},
                     {"execute-missing-error", "0002"},
                     // DOSBox answers file not found where DOS says path not found
                     {"execute-missing-dir-error", "0002"},
                     {"take-back-again-error", "0000"},
                 },
                 text);
    EXPECT_EQ(drive.read("KEPT.DAT"), "kept");
}

TEST_F(PlatformTest, HandlersAreTakenAnswerCriticalErrorsAndAreGivenBack) {
    run({"PLATEST handlers > OUT.TXT"});
    std::string text = drive.read("OUT.TXT");
    // The answers are those of int 24h: 00 ignore, 02 abort, 03 fail.
    expect_lines(parse(text),
                 {
                     {"before-00", "0"},
                     {"before-04", "0"},
                     {"before-1B", "0"},
                     {"before-23", "0"},
                     {"before-24", "0"},
                     {"taken-00", "1"},
                     {"taken-04", "1"},
                     {"taken-1B", "1"},
                     {"taken-23", "1"},
                     {"taken-24", "1"},
                     {"critical-answer-fail", "03"},
                     {"critical-answer-ignore", "00"},
                     // device error | disk read or write | code 2 (not ready)
                     {"critical-recorded-disk", "C002"},
                     {"critical-recorded-media", "C007"},
                     // a character device: no disk bit
                     {"critical-recorded-device", "800A"},
                     {"critical-none", "0000"},
                     {"stale-record-not-reported", "0000"},
                     {"after-break-interrupts", "running"},
                     // Neither fail nor ignore allowed: "abort", the vectors back first.
                     {"critical-answer-retry-only", "02"},
                     {"critical-recorded-retry-only", "C002"},
                     {"critical-retry-only-given-back", "1"},
                     {"retaken-00", "1"},
                     {"retaken-04", "1"},
                     {"retaken-1B", "1"},
                     {"retaken-23", "1"},
                     {"retaken-24", "1"},
                     // During the buffer reset: "ignore", else "fail", else "abort".
                     {"reset-answer-all-allowed", "00"},
                     {"reset-answer-no-ignore", "03"},
                     {"reset-answer-retry-only", "02"},
                     {"reset-retry-only-given-back", "1"},
                     {"given-back", "1"},
                 },
                 text);
}

// DOS 2 knows no "fail": the handler answers "ignore" and the call's record still holds
// the device error.
TEST_F(PlatformTest, CriticalErrorsOnDos2AreIgnoredAndRecorded) {
    run({"ver set 2 10", "PLATEST handlers > OUT.TXT", "ver set 5 0"});
    std::string text = drive.read("OUT.TXT");
    // Against the DOS 5 run, the "fail" answer 03 becomes 00 and the retry-only answer 02 becomes
    // 00 as well. As nothing is aborted, the vectors are not given back early, while the recorded
    // error stays C002.
    expect_lines(parse(text),
                 {
                     {"critical-answer-fail", "00"},
                     {"critical-answer-ignore", "00"},
                     {"critical-recorded-disk", "C002"},
                     // No flags of what is allowed on DOS 2: still "ignore".
                     {"critical-answer-retry-only", "00"},
                     {"critical-retry-only-given-back", "0"},
                     {"given-back", "1"},
                 },
                 text);
}

TEST_F(PlatformTest, DivideErrorEndsTheProgramWithItsVectorGivenBack) {
    std::vector<std::string> lines =
        dosbox::command_with_exit_code("PLATEST divide > D.TXT", "EL.TXT");
    // A second program looks at vector 0 after the first has ended. It is added after the
    // recording lines, since its own exit code would otherwise be the one recorded.
    lines.push_back("PLATEST vector0 > V.TXT");
    run(lines);
    // An exact comparison: any output after the start line, from a program that ran on past the
    // division, would fail it.
    EXPECT_EQ(drive.read("D.TXT"), "divide start\r\n");
    EXPECT_EQ(dosbox::exit_code(drive, "EL.TXT"), 255);
    EXPECT_EQ(drive.read("V.TXT"), "vector-0-in-program 0\r\n");
}

TEST_F(PlatformTest, VideoBiosAndTextMemory) {
    drive.add_program("SCRDUMP.COM");
    run({"PLATEST video > OUT.TXT", "SCRDUMP"});
    std::string text = drive.read("OUT.TXT");
    // A cell is a word with the attribute in the high byte and the character in the low byte: 1E41
    // is an "A" (41h) with attribute 1E.
    expect_lines(parse(text),
                 {
                     {"mode", "03"},
                     {"columns", "80"},
                     {"page", "0"},
                     {"rows", "25"},
                     {"class", "4"},  // DisplayClass::vga
                     {"cell-2-3", "1E41"},
                     {"cell-2-4", "1E42"},
                     {"cell-2-5", "8FFE"},
                     {"cell-24-79", "4F5A"},
                     {"page-1-cell-0-0", "4F5A"},
                     {"cursor-row", "10"},
                     {"cursor-column", "20"},
                     {"cursor-start", "4"},
                     {"cursor-end", "7"},
                     {"cursor-hidden-start", "20"},
                     {"scrolled-1-3", "1E41"},
                     {"scrolled-2-3", "7020"},
                     {"outside-2-2", "0720"},
                     {"page-selected", "1"},
                     {"video", "done"},
                 },
                 text);
    std::string screen = drive.read("SCREEN.DAT");
    // 25 rows of 80 cells with two bytes each.
    ASSERT_EQ(screen.size(), 4000u);
    // The last cell, (24 * 80 + 79) * 2 = 3998. Memory holds the low byte first, so cell 4F5A
    // reads as 5A 4F here.
    EXPECT_EQ(screen.substr(3998, 2), "\x5A\x4F");
    // The three cells reported at row 2, columns 3 to 5, stand in row 1 after the scroll, at
    // offset (80 + 3) * 2 = 166. The literal is split because "\x1EB" would be read as one longer
    // escape.
    EXPECT_EQ(screen.substr((1 * 80 + 3) * 2, 6),
              "A\x1E"
              "B\x1E"
              "\xFE\x8F");
}

struct DisplayCase {
    // Also the test's name, so it may hold letters, digits and underscores but nothing else.
    const char* machine;
    const char* mode;
    const char* rows;  // 0: the BIOS does not answer 11h/30h
    const char* display_class;
};

// GoogleTest finds this overload through the argument's type and shows the name in its messages
// instead of the struct's raw bytes.
void PrintTo(const DisplayCase& row, std::ostream* os) { *os << row.machine; }

const DisplayCase display_cases[] = {
    {"svga_s3", "03", "25", "4"},  // DisplayClass::vga
    {"vgaonly", "03", "25", "4"},
    {"ega", "03", "25", "3"},      // DisplayClass::ega_enhanced: its switches say so
    {"cga", "03", "0", "1"},       // DisplayClass::cga
    {"hercules", "07", "0", "0"},  // DisplayClass::monochrome, text at B000h
};

class DisplayTest : public PlatformTest, public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(DisplayTest, ClassRowsAndTextMemoryOfTheAdapter) {
    const DisplayCase& row = GetParam();
    // Calls dosbox::run directly because the fixture's own run takes no machine and would use the
    // default.
    dosbox::Run session = dosbox::run(drive, {"PLATEST display > OUT.TXT"}, row.machine);
    ASSERT_TRUE(session.finished) << session.log;
    std::string text = drive.read("OUT.TXT");
    // The same two cells are expected on all machines, whether text memory is at B000h or
    // elsewhere. Attributes 0F and 70 also mean something in monochrome: bright and reverse.
    expect_lines(parse(text),
                 {
                     {"mode", row.mode},
                     {"columns", "80"},
                     {"rows", row.rows},
                     {"class", row.display_class},
                     {"cell-3-0", "0F41"},
                     {"cell-3-1", "7042"},
                 },
                 text);
}

INSTANTIATE_TEST_SUITE_P(Dosbox, DisplayTest, ::testing::ValuesIn(display_cases),
                         [](const auto& info) { return std::string(info.param.machine); });

TEST_F(PlatformTest, KeysFromTheTypeAheadBufferComeBackInOrder) {
    drive.add_program("KEYS.COM");
    // Besides plain characters the list has a key with character 00 (4B00) and one that is zero
    // altogether (0000), which a reader must not take for an empty buffer.
    std::vector<std::string> lines =
        dosbox::command_with_exit_code("KEYS 1E61 3062 0000 011B 4B00 1C0D", "EL.TXT");
    lines.push_back("PLATEST keys > OUT.TXT");
    run(lines);
    EXPECT_EQ(dosbox::exit_code(drive, "EL.TXT"), 0);
    std::string text = drive.read("OUT.TXT");
    Lines result = parse(text);
    EXPECT_EQ(value(result, "waiting"), "1") << text;
    EXPECT_EQ(values(result, "key"),
              (std::vector<std::string>{"1E61", "3062", "0000", "011B", "4B00", "1C0D"}))
        << text;
    // After the six keys nothing may be left, so the count read and the count stored agree.
    EXPECT_EQ(value(result, "waiting-after"), "0") << text;
}

TEST_F(PlatformTest, TheTypeAheadBufferHoldsFifteenKeys) {
    drive.add_program("KEYS.COM");
    std::string sixteen;
    // The buffer has 16 slots, and KEYS leaves one free to tell full from empty. Of these 16 keys
    // 15 are stored and one is refused, hence exit code 1.
    for (int i = 0; i < 16; ++i) sixteen += " 1E61";
    run(dosbox::command_with_exit_code("KEYS" + sixteen, "EL.TXT"));
    EXPECT_EQ(dosbox::exit_code(drive, "EL.TXT"), 1);
}

TEST_F(PlatformTest, ASecondRunInTheSameSessionAnswersAlike) {
    // Vectors or memory that the first run failed to give back would change what the second one
    // reports.
    run({"PLATEST handlers > H1.TXT", "PLATEST handlers > H2.TXT", "PLATEST exec > E1.TXT",
         "PLATEST exec > E2.TXT"});
    // Two empty outputs would be equal as well, so each pair is first checked to have something in
    // it.
    EXPECT_NE(drive.read("H1.TXT"), "");
    EXPECT_EQ(drive.read("H1.TXT"), drive.read("H2.TXT"));
    EXPECT_NE(drive.read("E1.TXT"), "");
    EXPECT_EQ(drive.read("E1.TXT"), drive.read("E2.TXT"));
}

}  // namespace
