// The channels a file looked at before it is trusted takes: the bounded line read (only
// CR LF ends a line, bytes as the file holds them, a line longer than its room is none),
// the Input open of a file that may be missing, and the new file that is whole or none.
#include <string>
#include <vector>

#include "support/fake_files.h"
#include "unit/channels_support.h"

namespace {

using namespace channel_test;

using BoundedTest = ChannelTest;

const std::string list_file = "C:\\QD\\LIST.TXT";

struct BoundedCase {
    const char* name;
    fake::Host host;
    std::string bytes;
    int16_t room;
    std::vector<std::string> lines;  // the whole lines read before the last kind
    LineKind last;
};

TEST_F(BoundedTest, OnlyCrLfEndsALineOfAtMostItsRoom) {
    const std::string nul(1, '\0');
    using fake::Host;
    const BoundedCase cases[] = {
        {"CR LF lines, then the end",
         Host::dos,
         "a\r\n\r\nb\r\n",
         10,
         {"a", "", "b"},
         LineKind::end_of_file},
        {"an empty file", Host::dos, "", 10, {}, LineKind::end_of_file},
        {"a line of exactly its room", Host::dos, "abcd\r\n", 4, {"abcd"}, LineKind::end_of_file},
        {"one byte past its room", Host::dos, "abcde\r\nf\r\n", 4, {}, LineKind::not_a_line},
        {"the last line without its end", Host::dos, "a\r\nb", 10, {"a"}, LineKind::not_a_line},
        {"a CR without its LF", Host::dos, "a\rb\r\n", 10, {}, LineKind::not_a_line},
        {"a lone LF on DOS", Host::dos, "a\nb\r\n", 10, {}, LineKind::not_a_line},
        {"a lone LF on Linux too", Host::linux_host, "a\nb\r\n", 10, {}, LineKind::not_a_line},
        {"a Ctrl-Z is a byte of the line",
         Host::dos,
         "a\x1A"
         "b\r\n",
         10,
         {"a\x1A"
          "b"},
         LineKind::end_of_file},
        {"NUL and bytes from 0x80 as they stand",
         Host::dos,
         "a" + nul + "\xCD\r\n",
         10,
         {"a" + nul + "\xCD"},
         LineKind::end_of_file},
        {"a room beyond the largest is the largest",
         Host::dos,
         std::string(bounded_line_room + 1, 'x') + "\r\n",
         1000,
         {},
         LineKind::not_a_line},
        {"after no line the channel stays at its end",
         Host::dos,
         "a\rb\r\nc\r\n",
         10,
         {},
         LineKind::not_a_line},
    };
    for (const BoundedCase& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_machine();
        fake::set_host(c.host);
        fake::add_file(list_file, c.bytes);
        std::vector<std::string> lines;
        LineKind last = LineKind::line, after = LineKind::line;
        Outcome outcome = run_door([&] {
            open_channel(bytes_of(list_file), 5, ChannelMode::input);
            ByteString line;
            while ((last = read_bounded_line(5, line, c.room)) == LineKind::line)
                lines.push_back(text_of(line));
            after = read_bounded_line(5, line, c.room);
            close_channel(5);
        });
        EXPECT_TRUE(ended_with(outcome, ""));
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(last, c.last);
        EXPECT_EQ(after, LineKind::end_of_file);
        EXPECT_EQ(fake::open_handles(), 0);
    }
}

TEST_F(BoundedTest, AReadErrorRaisesAndAnAppendChannelHasNoLines) {
    fake::add_file(list_file, "a\r\n");
    fake::fail_call(fake::Call::read, pc::device_error_flag | 0x0A);
    Outcome outcome = run_door([&] {
        open_channel(bytes_of(list_file), 5, ChannelMode::input);
        ByteString line;
        read_bounded_line(5, line, 10);
    });
    EXPECT_TRUE(ended_with(outcome, "Device fault"));
    fresh_machine();
    fake::add_file(list_file, "a\r\n");
    outcome = run_door([&] {
        open_channel(bytes_of(list_file), 5, ChannelMode::append);
        ByteString line;
        read_bounded_line(5, line, 10);
    });
    EXPECT_TRUE(ended_with(outcome, "Bad file mode"));
}

TEST_F(BoundedTest, AnOpenIfFoundIsFalseForNothingThere) {
    struct Case {
        const char* name;
        std::string path;
        bool found;
    };
    const Case cases[] = {
        {"a file", list_file, true},
        {"a missing file", "C:\\QD\\NONE.TXT", false},
        {"a missing directory", "C:\\NONE\\LIST.TXT", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_machine();
        fake::add_file(list_file, "a\r\n");
        bool found = !c.found;
        std::string line_read;
        Outcome outcome = run_door([&] {
            found = open_channel_if_found(bytes_of(c.path), 5);
            if (!found) return;
            ByteString line;
            read_bounded_line(5, line, 10);
            line_read = text_of(line);
            close_channel(5);
        });
        EXPECT_TRUE(ended_with(outcome, ""));
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(line_read, c.found ? "a" : "");
        EXPECT_EQ(fake::open_handles(), 0);
    }
}

const std::string new_file = "C:\\QD\\NEW.TXT";

TEST_F(BoundedTest, ANewFileIsNeverOneThatIsThere) {
    fake::add_file(new_file, "there\r\n");
    Outcome outcome = run_door([&] { open_new_channel(bytes_of(new_file), 2); });
    EXPECT_TRUE(ended_with(outcome, "Path/File access error"));
    EXPECT_EQ(fake::file_bytes(new_file), "there\r\n");
}

// Whole or none: written and closed, the file stays; a failed write, or any error while
// it is open, removes it. An Append channel on a file that was there keeps what it wrote.
TEST_F(BoundedTest, ANewFileIsWholeOrNone) {
    const std::string block(600, 'x');  // one full buffer and more
    struct Case {
        const char* name;
        bool new_file;
        bool fail_first_write, fail_close_write, error_while_open;
        bool ends_clean;
        const char* kept;  // what the file holds after; nullptr: no file
    };
    const std::string written = block + "\r\n", old = "old\r\n";
    const std::string old_and_first_block = old + block.substr(0, 512);
    const Case cases[] = {
        {"written and closed", true, false, false, false, true, written.c_str()},
        {"a full buffer's write fails", true, true, false, false, false, nullptr},
        {"the closing write fails", true, false, true, false, false, nullptr},
        {"another error while it is open", true, false, false, true, false, nullptr},
        {"an Append channel on a file there keeps what it wrote", false, false, true, false, false,
         old_and_first_block.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_machine();
        fake::add_directory("C:\\QD");
        if (!c.new_file) fake::add_file(new_file, old);
        if (c.fail_first_write) fake::fail_call(fake::Call::write, pc::device_error_flag | 0x0A);
        if (c.fail_close_write)
            fake::fail_call(fake::Call::write, pc::device_error_flag | 0x0A, 0, 1);
        Outcome outcome = run_door([&] {
            if (c.new_file)
                open_new_channel(bytes_of(new_file), 2);
            else
                open_channel(bytes_of(new_file), 2, ChannelMode::append);
            select_output(2);
            print_line(bytes_of(block));
            if (c.error_while_open) open_channel("C:\\QD\\NONE.TXT", 3, ChannelMode::input);
            close_channel(2);
        });
        EXPECT_EQ(ended_with(outcome, ""), c.ends_clean);
        EXPECT_EQ(fake::file_exists(new_file), c.kept != nullptr);
        if (c.kept != nullptr) {
            EXPECT_EQ(fake::file_bytes(new_file), c.kept);
        }
        EXPECT_EQ(fake::open_handles(), 0);
    }
}

}  // namespace
