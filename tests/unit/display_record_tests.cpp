// The display record's exact bytes for callers whose text carries codes that a BBS acts on
// when it shows the file, and for ordinary callers; the sysop check on the names as read.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "door/door.h"
#include "e2e/door_files.h"
#include "support/display_files.h"
#include "support/drop_file.h"
#include "unit/channels_support.h"

namespace {

using namespace channel_test;

// The record test writes through a channel opened on the first path. The door run looks at both
// and expects the same bytes in the two files.
const std::string clr = toolkit::on_drive_c(toolkit::display_clr);
const std::string bbs = toolkit::on_drive_c(toolkit::display_bbs);

// The five lines of a record made on a fresh machine's clock (12:00:00.00).
std::string record(const std::string& name, const std::string& from,
                   const std::string& port_and_speed) {
    // Each of the five lines ends in CR LF, the last one too, so a missing final line end fails
    // the comparison. Port and speed come in as one text because the record puts them side by side
    // without a gap: "COM1:" and "14400" stand as "COM1:14400".
    return e2e::box_top + "\r\n" + e2e::box_side + "\r\n" + "      12:00:00  NODE 1:" + name +
           "   From:" + from + "   " + port_and_speed + "\r\n" + e2e::box_side + "\r\n" +
           e2e::box_bottom + "\r\n";
}

// Both ends are included, so 0x80 to 0xFF gives 128 bytes. Bytes are appended one at a time, which
// keeps byte 0; text taken from a plain literal would end there.
std::string bytes_from(int first, int last) {
    std::string text;
    // The counter is an int so that a last value of 0xFF can be passed and the loop ends; a
    // byte-sized counter would wrap to 0 and go on.
    for (int byte = first; byte <= last; ++byte) text += char(byte);
    return text;
}

// A long name with an '@' at each end of the 64-byte pieces it is printed in.
std::string long_name(char at_the_ends) {
    // The character is a parameter so that one function builds both the text handed in and the
    // text expected back, with '?' in the same places.
    std::string text(200, 'N');
    // Offsets 0 and 63 are the ends of the first piece, 64 and 127 those of the second. 128 starts
    // the third, and 199 is the last byte of the text, in a closing piece of 8 bytes (200 = 3 * 64
    // + 8). A replacement that missed the first or last byte of such a piece would leave a code
    // character here.
    for (size_t at : {0, 63, 64, 127, 128, 199}) text[at] = at_the_ends;
    return text;
}

// One row for the parameterized test: what the caller passes in and what the file must show for
// it. The texts are std::string, so rows may hold byte 0.
struct RecordCase {
    // Also becomes the test's name through row_name, so it has to stay unique within its table
    // even after punctuation is turned into '_'.
    const char* name;
    // Port and speed go in as separate values, so a row can check a code that forms where they
    // meet: "COM1|" and "07" would join into "|07" and must show as "COM1?07".
    std::string port, speed, caller, from;
    std::string shown_caller, shown_from, shown_port_and_speed;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RecordCase. Without it a failure would print the raw bytes of the row.
void PrintTo(const RecordCase& row, std::ostream* os) { *os << row.name; }

// Every code character and control byte but the tab shows as '?'.
const RecordCase code_cases[] = {
    {"Synchronet hang-up code as the town", "COM1:", "14400", "Ann Lee", "@HANGUP@", "Ann Lee",
     "?HANGUP?", "COM1:14400"},
    {"Synchronet command code as the name", "COM1:", "14400", "@EXEC:X@", "Oslo", "?EXEC:X?",
     "Oslo", "COM1:14400"},
    {"WWIV colour code", "COM1:", "14400", "Ann|07Lee", "|#1Oslo", "Ann?07Lee", "?#1Oslo",
     "COM1:14400"},
    {"WWIV pipe expression", "COM1:", "14400", "|{sleep 99}", "|@Oslo", "?{sleep 99}", "??Oslo",
     "COM1:14400"},
    {"Mystic pause and key flush", "COM1:", "14400", "|PN|PB", "|DFlogo", "?PN?PB", "?DFlogo",
     "COM1:14400"},
    {"Renegade and ENiGMA percent codes", "COM1:", "14400", "%CL%PA", "%MCI01", "?CL?PA", "?MCI01",
     "COM1:14400"},
    {"Renegade caret colour", "COM1:", "14400", "^1Red", "Oslo^9", "?1Red", "Oslo?9", "COM1:14400"},
    {"ESC sequence clearing the screen", "COM1:", "14400", "\x1B[2J", "\x1B[5mOslo", "?[2J",
     "?[5mOslo", "COM1:14400"},
    {"Synchronet Ctrl-A code", "COM1:", "14400",
     "\x01L\x01"
     "hAnn",
     "Oslo", "?L?hAnn", "Oslo", "COM1:14400"},
    {"a lone @ in an address-like town", "COM1:", "14400", "Ann Lee", "sysop@bbs.example.org",
     "Ann Lee", "sysop?bbs.example.org", "COM1:14400"},
    {"an @ in each field that would pair across the line", "COM1:", "14400", "Ann@EXEC:X", "Oslo@",
     "Ann?EXEC:X", "Oslo?", "COM1:14400"},
    {"port and speed that join into a code", "COM1|", "07", "Ann", "Oslo", "Ann", "Oslo",
     "COM1?07"},
    {"codes in port and speed", "@EXEC:X@", "%CL^1", "Ann", "Oslo", "Ann", "Oslo", "?EXEC:X??CL?1"},
    {"CR and LF from a quoted item", "COM1:", "14400", "Ann\r\nLee", "Oslo\rBergen\n", "Ann??Lee",
     "Oslo?Bergen?", "COM1:14400"},
    {"every control byte, the tab kept", "COM1:", "14400", bytes_from(0x00, 0x1F) + "\x7F", "Oslo",
     std::string(9, '?') + "\t" + std::string(22, '?') + "?", "Oslo", "COM1:14400"},
    {"codes on the boundaries of a long name", "COM1:", "14400", long_name('@'), long_name('|'),
     long_name('?'), long_name('?'), "COM1:14400"},
};

// Every other byte is written as it stands.
const RecordCase ordinary_cases[] = {
    {"letters, digits and blanks", "COM1:", "14400", "John Doe 3rd", "Springfield", "John Doe 3rd",
     "Springfield", "COM1:14400"},
    {"the other punctuation", "COM2:", "2400", "O'Brien-Smith Jr. #1 (&) ~`!$*+=?",
     "\"Oslo\" <N> [1] {2} _/\\:;.,", "O'Brien-Smith Jr. #1 (&) ~`!$*+=?",
     "\"Oslo\" <N> [1] {2} _/\\:;.,", "COM2:2400"},
    {"code page 437 letters", "COM1:", "14400",
     "K\x86re \x9D"
     "degard",
     "\x9D"
     "deg\x86rd",
     "K\x86re \x9D"
     "degard",
     "\x9D"
     "deg\x86rd",
     "COM1:14400"},
    {"every byte from 128 to 255", "COM1:", "14400", bytes_from(0x80, 0xFF), "Oslo",
     bytes_from(0x80, 0xFF), "Oslo", "COM1:14400"},
    {"a tab", "COM1:", "14400", "Ann\tLee", "\tOslo", "Ann\tLee", "\tOslo", "COM1:14400"},
    {"empty values", "", "", "", "", "", "", ""},
    {"a long name", "COM1:", "14400", long_name('x'), std::string(130, 'P'), long_name('x'),
     std::string(130, 'P'), "COM1:14400"},
};

// ChannelTest is already a fixture, so the parameter comes from WithParamInterface beside it. One
// test body then serves both tables.
class DisplayRecordTest : public ChannelTest, public ::testing::WithParamInterface<RecordCase> {
protected:
    // The directory is added after the base has prepared its machine, so a reset there cannot take
    // it away again.
    void fresh_machine() override {
        ChannelTest::fresh_machine();
        fake::add_directory(toolkit::on_drive_c(toolkit::display_directory));
    }
};

TEST_P(DisplayRecordTest, WritesTheRecordBytes) {
    const RecordCase& row = GetParam();
    Outcome outcome = run_door([&] {
        open_channel(bytes_of(clr), 2, ChannelMode::append);
        Caller caller{1, ByteString(), ByteString(), ByteString(), ByteString()};
        caller.port = bytes_of(row.port);
        caller.speed = bytes_of(row.speed);
        caller.name = bytes_of(row.caller);
        caller.town = bytes_of(row.from);
        write_caller_list(2, caller, nullptr, 0);
        close_all();
    });
    EXPECT_TRUE(ended_with(outcome, ""));
    EXPECT_EQ(fake::file_bytes(clr),
              record(row.shown_caller, row.shown_from, row.shown_port_and_speed));
}

// GoogleTest accepts letters, digits and '_' in a parameter's name and refuses duplicates. "WWIV
// colour code" becomes "WWIV_colour_code".
std::string row_name(const ::testing::TestParamInfo<RecordCase>& info) {
    std::string name;
    // The cast keeps isalnum defined for characters above 127 where char is signed.
    for (const char* c = info.param.name; *c != 0; ++c)
        name += (std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_');
    return name;
}

// The prefix tells in the test's full name which table a failing row belongs to.
INSTANTIATE_TEST_SUITE_P(Codes, DisplayRecordTest, ::testing::ValuesIn(code_cases), row_name);
INSTANTIATE_TEST_SUITE_P(Ordinary, DisplayRecordTest, ::testing::ValuesIn(ordinary_cases),
                         row_name);

// Runs the complete door from its input files. Its machine has no display directory of its own
// accord, so the test adds one.
class DoorRunTest : public ChannelTest {};

// The door compares the caller's name with the sysop's before any byte is replaced.
TEST_F(DoorRunTest, SysopCheckComparesTheNamesAsRead) {
    struct Case {
        const char* name;
        std::string sysop_line, caller;
        bool record;
    };
    // The second caller would be written as "?Sam?07", exactly the sysop's line. A door that
    // replaced bytes before comparing would take that caller for the sysop and write no record.
    const Case cases[] = {
        {"a sysop name with codes", "@Sam|07", "@Sam|07", false},
        {"a caller whose name shows as the sysop's", "?Sam?07", "@Sam|07", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own machine: a record or output left by the case before would change
        // what is checked.
        fresh_machine();
        fake::add_directory(toolkit::on_drive_c(toolkit::display_directory));
        fake::add_file("C:\\SYSOP.DAT", c.sysop_line + "\r\n");
        fake::add_file("C:\\DOOR.SYS", toolkit::drop_file(c.caller, "Oslo"));
        // start_program has to come before door_main. The program name is filled up with blanks to
        // eight characters.
        int code = fake::run_program([] {
            start_program("TOLVA   ");
            door_main();
        });
        // A call by the sysop is a normal end too, so both cases expect 0.
        EXPECT_EQ(code, 0);
        EXPECT_EQ(fake::file_exists(clr), c.record);
        if (c.record) {
            EXPECT_EQ(fake::file_bytes(clr), record("?Sam?07", "Oslo", "COM1:14400"));
            EXPECT_EQ(fake::file_bytes(bbs), fake::file_bytes(clr));
        }
        // The blank after \xFE also ends the hex escape. The report is compared with all of
        // standard output, so any extra text fails.
        std::string report = c.record ? e2e::added : "\xFE SYSOP Called Local...No Addition\r\n";
        EXPECT_EQ(fake::standard_output(), report);
    }
}

}  // namespace
