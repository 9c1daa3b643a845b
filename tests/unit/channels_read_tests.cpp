// Reading items from Input channels: the item rules, the end of the data, and the
// errors of read_item.
#include <string>
#include <vector>

#include "support/fake_files.h"
#include "unit/channels_support.h"

namespace {

using namespace channel_test;
using fake::Call;

// Files are added under this absolute path, while several tests open the drive-relative
// "C:DOOR.SYS". The two meet because the current directory of C on a fresh machine is the root.
const std::string door_sys = "C:\\DOOR.SYS";

using ReadTest = ChannelTest;

struct ItemCase {
    const char* name;
    // A std::string, not a char pointer, because some cases hold NUL bytes in the middle of the
    // data.
    std::string bytes;
    std::vector<std::string> items;  // then 62 "Input past end of file"
};

// The line-end cases follow one pattern. A LF outside quotes is dropped, and so is a CR right
// after it; another CR ends the item and takes a following LF with it. So "A\n\r\rB" drops the LF
// and the first CR, and the second CR ends "A"; in "A\r\r\nB" the first CR ends "A" and the second
// ends an empty item.
TEST_F(ReadTest, ItemRules) {
    // A string of length one, joined in with +, because a literal holding "\0" would be cut at
    // that byte when it turns into a std::string.
    const std::string nul(1, '\0');
    // Literals are split after \x1A where a letter from A to F or a digit could follow: a hex
    // escape takes in as many hex digits as it finds, so "\x1AC" would be one escape and not
    // Ctrl-Z and a C.
    const ItemCase cases[] = {
        {"blanks around, then a comma", "  Doe, John  \r\n", {"Doe", "John"}},
        {"quoted with comma and blank", "\"Doe, John\"\r\n", {"Doe, John"}},
        {"lines", "COM1:\r\n19200\r\nJOHN DOE\r\n", {"COM1:", "19200", "JOHN DOE"}},
        {"empty line", "\r\n", {""}},
        {"empty lines between", "A\r\n\r\nB\r\n", {"A", "", "B"}},
        {"line of blanks", "    \r\n", {""}},
        {"last line without CR LF", "A\r\nB", {"A", "B"}},
        {"empty file", "", {}},
        {"only blanks", "     ", {}},
        {"only a Ctrl-Z", "\x1A", {}},
        {"blanks then Ctrl-Z", "A\r\n   \x1A", {"A"}},
        {"Ctrl-Z ends the text",
         "A\r\nB\x1A"
         "C\r\nD\r\n",
         {"A", "B"}},
        {"LF-only line ends run together", "one\ntwo\nthree\n", {"onetwothree"}},
        {"CR after LFs is dropped", "A\n\rB\n\n\rC\r\nD", {"ABC", "D"}},
        {"only a second CR ends the item", "A\n\r\rB", {"A", "B"}},
        {"leading LF", "\nA\r\n", {"A"}},
        {"CR without LF", "A\rB\r\n", {"A", "B"}},
        {"CR CR LF leaves an empty item", "A\r\r\nB\r\n", {"A", "", "B"}},
        {"NUL bytes dropped", "D" + nul + "oe" + nul + "\r\n", {"Doe"}},
        {"NUL bytes dropped when quoted", "\"D" + nul + "oe\"\r\n", {"Doe"}},
        {"a line of NULs is empty", nul + nul + "\r\nA\r\n", {"", "A"}},
        {"commas", "a,b,,c\r\n", {"a", "b", "", "c"}},
        {"comma at the end of the data", "a,", {"a"}},
        {"comma then blanks", "a,   \r\nb\r\n", {"a", "", "b"}},
        {"leading tab skipped, trailing tab kept", "\tDoe\t  \r\n", {"Doe\t"}},
        {"inner blanks kept", "JOHN  Q  DOE\r\n", {"JOHN  Q  DOE"}},
        {"quoted, blanks, comma", "\"a\"   ,b\r\n", {"a", "b"}},
        {"quoted, then other bytes begin the next item", "\"a\"b,c\r\n", {"a", "b", "c"}},
        {"quoted across line ends", "\"a\r\nb,c\"\r\nd\r\n", {"a\r\nb,c", "d"}},
        {"quoted keeps blanks", "\"  a  \"\r\n", {"  a  "}},
        {"quoted, closing quote missing", "\"abc", {"abc"}},
        {"quoted, Ctrl-Z inside",
         "\"ab\x1A"
         "c\"",
         {"ab"}},
        {"quoted after a tab is decided later", "\t\"x\"y\r\n", {"x"}},
        {"quote inside a plain item", "ab\"cd\r\n", {"ab\"cd"}},
        {"empty quoted item", "\"\"\r\nA\r\n", {"", "A"}},
        {"bytes from 0x80 and control bytes unchanged",
         "\x01\x80\xFF\x1B\t\r\n",
         {"\x01\x80\xFF\x1B\t"}},
        {"Ctrl-Z at the very start",
         "\x1A"
         "A\r\n",
         {}},
    };
    for (const ItemCase& c : cases) {
        fresh_machine();
        std::vector<std::string> items;
        // The run ends with an error even when the case passes, as read_all loops until read_item
        // fails. An item too many or too few therefore shows in the vector, not in the outcome.
        Outcome outcome = read_all(c.bytes, items);
        EXPECT_TRUE(ended_with(outcome, "Input past end of file")) << c.name;
        EXPECT_EQ(items, c.items) << c.name;
    }
}

// Feeds the 256 byte values in rising order. The comma (2C) and the quote (22) lie behind the
// Ctrl-Z (1A), so they play no part, and the tab (09) is kept because it is not at the start of
// the item.
TEST_F(ReadTest, BinaryFile) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += char(i);
    std::vector<std::string> items;
    Outcome outcome = read_all(bytes, items);
    EXPECT_TRUE(ended_with(outcome, "Input past end of file"));
    // 00 to 0C with the NUL and the LF dropped, up to the CR (0D), which no LF follows;
    // then 0E to 19, up to the Ctrl-Z (1A) that ends the data.
    std::string first = "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0B\x0C";
    // Twelve bytes with no line end behind them: Ctrl-Z completes an item that has begun, as the
    // end of the file does.
    std::string second = "\x0E\x0F\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19";
    EXPECT_EQ(items, std::vector<std::string>({first, second}));
}

// An item needs room in the string space for its value once: a space just over the
// item's length holds it.
TEST_F(ReadTest, ALongItemNeedsItsLengthInStringSpaceOnce) {
    struct Case {
        const char* name;
        size_t length;
        uint32_t space;
        std::string error;
    };
    // The first two spaces are less than twice the length, so a second copy of the value could not
    // fit: 5064 bytes hold 5000 once, not 10000. The last space, 32703 bytes, is short of a single
    // copy of 32767.
    const Case cases[] = {
        {"several thousand bytes", 5000, 5000 + 64, ""},
        {"the longest value", 32767, 32767 + 64, ""},
        {"the longest value, too little room", 32767, 32767 - 64, "Out of string space"},
    };
    for (const Case& c : cases) {
        fresh_machine();
        // Set after fresh_machine, which resets the machine, and before run_door, so that the
        // program runs with this size.
        fake::set_string_space_size(c.space);
        std::string line(c.length, 'i');
        fake::add_file(door_sys, line + "\r\n");
        size_t length = 0;
        bool same = false;
        Outcome outcome = run_door([&] {
            open_channel("C:DOOR.SYS", 1, ChannelMode::input);
            {
                ByteString item;
                read_item(1, item);
                // Length and equality are taken inside the run, while item still exists. If
                // read_item fails, these lines are not reached and both results keep their
                // starting values, which is why the checks below depend on the expected error.
                length = size_t(item.length());
                same = text_of(item) == line;
            }
        });
        EXPECT_TRUE(ended_with(outcome, c.error)) << c.name;
        if (c.error.empty()) {
            EXPECT_EQ(length, c.length) << c.name;
            EXPECT_TRUE(same) << c.name;
        }
    }
}

TEST_F(ReadTest, LongLines) {
    struct Case {
        const char* name;
        size_t length;
        std::string error;  // of the read of that line
    };
    // Lengths on both sides of two borders: 255 and 256 for a piece, 32767 and 32768 for the
    // longest value.
    const Case cases[] = {
        {"several thousand bytes", 5000, ""},
        {"one piece", 255, ""},
        {"just over one piece", 256, ""},
        {"the longest value", 32767, ""},
        {"one byte more", 32768, "Illegal function call"},
    };
    for (const Case& c : cases) {
        fresh_machine();
        std::string line;
        // The letters repeat every 26 bytes, which does not divide 255, so a piece that is lost,
        // doubled or out of place changes the text. A shift by 255 bytes moves the letters by 21
        // places.
        for (size_t i = 0; i < c.length; ++i) line += char('A' + i % 26);
        std::vector<std::string> items;
        Outcome outcome = read_all(line + "\r\nnext\r\n", items);
        if (c.error.empty()) {
            EXPECT_TRUE(ended_with(outcome, "Input past end of file")) << c.name;
            // ASSERT and not EXPECT, because the next lines index both items.
            ASSERT_EQ(items.size(), 2u) << c.name;
            EXPECT_EQ(items[0], line) << c.name;
            EXPECT_EQ(items[1], "next") << c.name;
        } else {
            EXPECT_TRUE(ended_with(outcome, c.error)) << c.name;
            // The long line comes first in the file, so its error ends the run before "next" is
            // read.
            EXPECT_TRUE(items.empty()) << c.name;
        }
    }
}

// The raw item counts toward the limit, blanks that the value loses included.
TEST_F(ReadTest, RawItemLimitCountsTrailingBlanks) {
    std::vector<std::string> items;
    // One letter and 32767 blanks make 32768 raw bytes, one over the limit, although the value
    // would be just "A". The second file has one blank less, 32767 raw bytes, and is read.
    Outcome outcome = read_all("A" + std::string(32767, ' ') + "\r\n", items);
    EXPECT_TRUE(ended_with(outcome, "Illegal function call"));
    fresh_machine();
    outcome = read_all("A" + std::string(32766, ' ') + "\r\n", items);
    EXPECT_TRUE(ended_with(outcome, "Input past end of file"));
    EXPECT_EQ(items, std::vector<std::string>({"A"}));
}

TEST_F(ReadTest, ReadsBlocksOf512AndNothingAfterTheEnd) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<uint16_t> reads;  // bytes each DOS read returned
    };
    // A read that returns 0 bytes is how the end of the file is found, hence the last 0 in two of
    // the rows. With 600 letters and CR LF the file has 602 bytes: 512, then 90, then 0. In the
    // Ctrl-Z row the single read brings in 5 bytes, and the mark found among them makes a further
    // read needless.
    const Case cases[] = {
        {"end of the file", "A\r\n", {3, 0}},
        {"Ctrl-Z: no read after it",
         "A\r\n\x1A"
         "B",
         {5}},
        {"two blocks", std::string(600, 'x') + "\r\n", {512, 90, 0}},
    };
    for (const Case& c : cases) {
        fresh_machine();
        std::vector<std::string> items;
        Outcome outcome = read_all(c.bytes, items);
        EXPECT_TRUE(ended_with(outcome, "Input past end of file")) << c.name;
        std::vector<uint16_t> reads;
        for (const fake::DosCall& read : fake::calls_of(Call::read)) {
            // The request stays at a full block even when fewer bytes are left; what DOS delivered
            // is in done.
            EXPECT_EQ(read.requested, 512) << c.name;
            reads.push_back(read.done);
        }
        EXPECT_EQ(reads, c.reads) << c.name;
    }
}

// After the end of the data every read_item fails, without asking DOS again.
TEST_F(ReadTest, EndOfDataIsFinal) {
    // Without a line end, "A" is complete only once DOS reports the end. The first read_item thus
    // makes two reads, of 1 and of 0 bytes, and the second must add none.
    fake::add_file(door_sys, "A");
    // Starts at a count that no run can give, so a run that fails before the assignment cannot
    // pass.
    int reads_after_end = -1;
    Outcome outcome = run_door([&] {
        open_channel("C:\\DOOR.SYS", 1, ChannelMode::input);
        ByteString item;
        read_item(1, item);
        reads_after_end = int(fake::calls_of(Call::read).size());
        read_item(1, item);
    });
    EXPECT_TRUE(ended_with(outcome, "Input past end of file"));
    EXPECT_EQ(reads_after_end, 2);
    EXPECT_EQ(fake::calls_of(Call::read).size(), 2u);
}

// One file on two Input channels: each reads on its own.
TEST_F(ReadTest, ChannelsReadIndependently) {
    fake::add_file("C:\\SYSOP.DAT", "SYSOP\r\n");
    fake::add_file(door_sys, "COM1:\r\n19200\r\n");
    std::vector<std::string> items;
    Outcome outcome = run_door([&] {
        // The name differs in case from the file that was added and still has to find it.
        open_channel("C:SYSOP.dat", 4, ChannelMode::input);
        open_channel("C:DOOR.SYS", 1, ChannelMode::input);
        open_channel("C:DOOR.SYS", 2, ChannelMode::input);
        ByteString item;
        // Channels 1 and 2 take turns on the same file. If they shared a position or a buffer,
        // channel 2 would get "19200" in its first turn instead of "COM1:".
        for (int16_t channel : {1, 2, 4, 1, 2}) {
            read_item(channel, item);
            items.push_back(text_of(item));
        }
    });
    EXPECT_TRUE(ended_with(outcome, ""));
    EXPECT_EQ(items, std::vector<std::string>({"COM1:", "COM1:", "SYSOP", "19200", "19200"}));
}

// The item replaces the variable's value, whatever it held.
TEST_F(ReadTest, ItemReplacesTheTarget) {
    fake::add_file(door_sys, "short\r\n\r\n");
    std::vector<std::string> values;
    Outcome outcome = run_door([&] {
        open_channel("C:DOOR.SYS", 1, ChannelMode::input);
        ByteString item;
        // The old value is longer than "short", so a tail left behind would show. The empty second
        // line then has to store "" and not leave "short" in place.
        item = ByteString("a much longer old value");
        read_item(1, item);
        values.push_back(text_of(item));
        read_item(1, item);
        values.push_back(text_of(item));
    });
    EXPECT_TRUE(ended_with(outcome, ""));
    EXPECT_EQ(values, std::vector<std::string>({"short", ""}));
}

TEST_F(ReadTest, Errors) {
    for (const ChannelNumberCase& c : channel_number_cases) {
        fresh_machine();
        fake::add_file(door_sys, "A\r\n");
        Outcome outcome = run_door([&] {
            open_channel("C:DOOR.SYS", 1, ChannelMode::input);
            open_channel("C:\\QDNOD1.CLR", 2, ChannelMode::append);
            ByteString item;
            read_item(c.channel, item);
        });
        EXPECT_TRUE(ended_with(outcome, c.read_error)) << c.name;
    }
}

TEST_F(ReadTest, DosReadFailures) {
    struct Case {
        const char* name;
        // The code that the failing call returns, the extended error code behind it, and the DOS
        // version with the major number in the high byte: 0x0500 is 5.0, 0x020A is 2.10.
        uint16_t dos_error, extended, version;
        std::string error;
    };
    // The extended code separates errors that share a return code, but it counts only where DOS
    // offers it, from version 3 on. So code 33 gives "Permission denied" on 5.0, while on 2.10 the
    // plain access-denied code is what decides.
    const Case cases[] = {
        {"sharing violation", pc::dos_access_denied, 32, 0x0500, "Permission denied"},
        {"lock violation", pc::dos_lock_violation, 33, 0x0500, "Permission denied"},
        {"invalid handle", pc::dos_invalid_handle, 6, 0x0500, "Path/File access error"},
        {"lock violation on DOS 2", pc::dos_access_denied, 33, 0x020A, "Path/File access error"},
        {"drive not ready", pc::device_error_flag | pc::device_error_disk_io | 2, 21, 0x0500,
         "Disk not ready"},
        {"general failure", pc::device_error_flag | pc::device_error_disk_io | 12, 31, 0x0500,
         "Device I/O error"},
    };
    for (const Case& c : cases) {
        fresh_machine();
        fake::set_dos_version(c.version);
        // Arranged before the run starts. The open still succeeds, and the first block read fails,
        // before there is an item.
        fake::fail_call(Call::read, c.dos_error, c.extended);
        std::vector<std::string> items;
        Outcome outcome = read_all("A\r\n", items);
        EXPECT_TRUE(ended_with(outcome, c.error)) << c.name;
        EXPECT_TRUE(items.empty()) << c.name;
        // The end sequence closes the channel although its read has failed.
        EXPECT_EQ(fake::open_handles(), 0) << c.name;
    }
}

}  // namespace
