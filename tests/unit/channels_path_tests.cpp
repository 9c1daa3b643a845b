// Forming the full path that open_channel hands DOS, and the order of its checks.
#include <string>
#include <vector>

#include "support/fake_files.h"
#include "unit/channels_support.h"

namespace {

using namespace channel_test;
using fake::Call;

// Drive C current, its current directory C:\BBS; drive D at its root; no drive Q.
class PathTest : public ChannelTest {
protected:
    void fresh_machine() override {
        ChannelTest::fresh_machine();
        fake::add_directory("C:\\BBS");
        fake::set_current_directory('C', "BBS");
        fake::add_drive('D');
    }
};

struct PathCase {
    const char* name;
    std::string path;
    char current_drive;
    std::string formed;  // the path of the open call; "" = no open call
    std::string error;   // "" = opened
};

TEST_F(PathTest, FormsTheFullPath) {
    const PathCase cases[] = {
        {"drive and name: the drive's current directory", "C:SYSOP.dat", 'C', "C:\\BBS\\SYSOP.DAT",
         ""},
        {"name only: the current drive", "sysop.dat", 'C', "C:\\BBS\\SYSOP.DAT", ""},
        {"name only on a drive at its root", "QDINIT.BAT", 'D', "D:\\QDINIT.BAT", ""},
        {"other drive's directory", "c:door.sys", 'D', "C:\\BBS\\DOOR.SYS", ""},
        {"absolute path", "C:\\QD\\DISPLAY\\QDNOD1.CLR", 'D', "C:\\QD\\DISPLAY\\QDNOD1.CLR", ""},
        {"absolute on the current drive", "\\QD\\X", 'C', "C:\\QD\\X", ""},
        {"slashes stay slashes", "c:/qd/x.txt", 'C', "C:/QD/X.TXT", ""},
        {"blanks are name bytes", " A B.TXT ", 'C', "C:\\BBS\\ A B.TXT ", ""},
        {"bytes from 0x80 unchanged", "\x81\xE1x", 'C', "C:\\BBS\\\x81\xE1X", ""},
        {"only a to z upper-cased", "a{z}~", 'C', "C:\\BBS\\A{Z}~", ""},
        {"four bytes of a device name are a file", "COM1", 'C', "C:\\BBS\\COM1", ""},
        {"absolute path on a drive without a directory", "Q:\\X", 'C', "Q:\\X", "Path not found"},
    };
    for (const PathCase& c : cases) {
        fresh_machine();
        fake::set_current_drive(c.current_drive);
        if (c.error.empty()) fake::add_file(c.formed, "A\r\n");
        Outcome outcome = run_door([&] { open_channel(bytes_of(c.path), 1, ChannelMode::input); });
        EXPECT_TRUE(ended_with(outcome, c.error)) << c.name;
        std::vector<fake::DosCall> opens = fake::calls_of(Call::open);
        ASSERT_EQ(opens.size(), 1u) << c.name;
        EXPECT_EQ(opens[0].path, c.formed) << c.name;
        EXPECT_EQ(opens[0].access, pc::Access::read) << c.name;
    }
}

TEST_F(PathTest, RefusesPathsWithoutOpening) {
    struct Case {
        const char* name;
        std::string path;
        std::string error;
    };
    std::vector<Case> cases = {
        {"empty", "", "Bad file name or number"},
        {"drive without a current directory", "Q:X", "Device unavailable"},
        {"drive only, no such drive", "q:", "Device unavailable"},
        {"a drive that is no letter", "1:X", "Device unavailable"},
        {"wildcard star", "QDNOD1.*", "Bad file name"},
        {"wildcard question mark", "QDNOD?.CLR", "Bad file name"},
        {"colon after the drive", "C:D:X", "Bad file name"},
        {"colon without a drive", "ab:c", "Bad file name"},
        {"not a device name", "COM3:", "Bad file name"},
        {"byte 0x00", std::string("A\0B", 3), "Bad file name"},
        {"byte 0x1F", "A\x1F", "Bad file name"},
        {"tab", "A\tB", "Bad file name"},
    };
    for (char forbidden : std::string("\"+,:;<=>[]|")) {
        cases.push_back({"forbidden byte", std::string("AB") + forbidden + "C", "Bad file name"});
    }
    for (const Case& c : cases) {
        fresh_machine();
        Outcome outcome = run_door([&] { open_channel(bytes_of(c.path), 1, ChannelMode::input); });
        EXPECT_TRUE(ended_with(outcome, c.error)) << c.name << ": " << c.path;
        EXPECT_TRUE(fake::calls_of(Call::open).empty()) << c.name;
        EXPECT_TRUE(fake::calls_of(Call::create).empty()) << c.name;
    }
}

TEST_F(PathTest, DeviceFormsAreUnavailable) {
    for (const char* path : {"KYBD:", "SCRN:", "CONS:", "COM1:", "COM2:", "LPT1:", "LPT2:", "LPT3:",
                             "PIPE:", "lpt1:report.txt", "Com2:*?"}) {
        fresh_machine();
        std::string text = path;
        Outcome outcome = run_door([&] { open_channel(bytes_of(text), 1, ChannelMode::append); });
        EXPECT_TRUE(ended_with(outcome, "Device unavailable")) << path;
        EXPECT_TRUE(fake::calls_of(Call::open).empty()) << path;
    }
}

TEST_F(PathTest, CurrentDirectoryThatDosCannotReport) {
    fake::fail_call(Call::current_directory, pc::dos_invalid_drive);
    Outcome outcome = run_door([] { open_channel("C:SYSOP.dat", 4, ChannelMode::input); });
    EXPECT_TRUE(ended_with(outcome, "Device unavailable"));
    EXPECT_TRUE(fake::calls_of(Call::open).empty());
}

// The current directory is taken whole, however long; the formed path stays within
// 127 bytes, and a directory that does not fit the platform's buffer is not reported.
TEST_F(PathTest, LongCurrentDirectory) {
    struct Case {
        const char* name;
        size_t directory_length;
        std::string error;
    };
    const Case cases[] = {
        {"longer than 63 bytes", 100, "File not found"},
        // The formed path: drive, colon, backslash, the directory, backslash, X.
        {"formed path of 127 bytes", 127 - 5, "File not found"},
        {"formed path of 128 bytes", 127 - 4, "Bad file name"},
        {"more than the platform's buffer holds", 200, "Device unavailable"},
    };
    for (const Case& c : cases) {
        fresh_machine();
        std::string directory = "LONG\\" + std::string(c.directory_length - 5, 'D');
        fake::add_directory("C:\\" + directory);
        fake::set_current_directory('C', directory);
        Outcome outcome = run_door([] { open_channel("X", 1, ChannelMode::input); });
        EXPECT_TRUE(ended_with(outcome, c.error)) << c.name;
        std::vector<fake::DosCall> opens = fake::calls_of(Call::open);
        if (c.error == "File not found") {
            ASSERT_EQ(opens.size(), 1u) << c.name;
            EXPECT_EQ(opens[0].path, "C:\\" + directory + "\\X") << c.name;
        } else {
            EXPECT_TRUE(opens.empty()) << c.name;
        }
    }
}

// DOS takes at most 128 bytes with the closing NUL.
TEST_F(PathTest, LongestFormedPath) {
    struct Case {
        const char* name;
        size_t name_length;  // after "C:\"
        std::string error;
    };
    const Case cases[] = {
        {"127 bytes formed", 124, "File not found"},
        {"128 bytes formed", 125, "Bad file name"},
        {"a raw path far beyond", 4000, "Bad file name"},
    };
    for (const Case& c : cases) {
        fresh_machine();
        std::string path = "C:\\" + std::string(c.name_length, 'A');
        Outcome outcome = run_door([&] { open_channel(bytes_of(path), 1, ChannelMode::input); });
        EXPECT_TRUE(ended_with(outcome, c.error)) << c.name;
        std::vector<fake::DosCall> opens = fake::calls_of(Call::open);
        if (c.error == "File not found") {
            ASSERT_EQ(opens.size(), 1u) << c.name;
            EXPECT_EQ(opens[0].path, path) << c.name;
        } else {
            EXPECT_TRUE(opens.empty()) << c.name;
        }
    }
}

// Forming comes first; a device form fails only after the channel number checks.
TEST_F(PathTest, OrderOfTheChecks) {
    struct Case {
        const char* name;
        std::string path;
        int16_t channel;
        std::string error;
    };
    const Case cases[] = {
        {"empty path before a bad number", "", 0, "Bad file name or number"},
        {"forbidden byte before a bad number", "A*", 0, "Bad file name"},
        {"forbidden byte before an open number", "A*", 1, "Bad file name"},
        {"missing drive before a bad number", "Q:X", 300, "Device unavailable"},
        {"bad number before a device form", "COM1:", 0, "Bad file name or number"},
        {"open number before a device form", "COM1:", 1, "File already open"},
        {"device form on a free number", "COM1:", 2, "Device unavailable"},
    };
    for (const Case& c : cases) {
        fresh_machine();
        fake::add_file("C:\\BBS\\DOOR.SYS", "A\r\n");
        Outcome outcome = run_door([&] {
            open_channel("DOOR.SYS", 1, ChannelMode::input);
            open_channel(bytes_of(c.path), c.channel, ChannelMode::input);
        });
        EXPECT_TRUE(ended_with(outcome, c.error)) << c.name;
        EXPECT_EQ(fake::calls_of(Call::open).size(), 1u) << c.name;
    }
}

}  // namespace
