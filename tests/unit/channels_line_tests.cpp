// Whole lines from Input channels: the line ends of DOS and of Linux text, what a line
// keeps that an item would not (commas, quotes, blanks), the end of the data, and the
// errors of read_line; the Input channel on a named file.
#include <string>
#include <vector>

#include "support/fake_files.h"
#include "unit/channels_support.h"

namespace {

using namespace channel_test;

using LineTest = ChannelTest;

// Reads lines from C:\DOOR32.SYS, a file of these bytes, until read_line fails.
Outcome read_lines(const std::string& bytes, std::vector<std::string>& lines) {
    fake::add_file("C:\\DOOR32.SYS", bytes);
    lines.clear();
    return run_door([&] {
        open_channel("C:DOOR32.SYS", 1, ChannelMode::input);
        for (;;) {
            ByteString line;
            read_line(1, line);
            lines.push_back(text_of(line));
        }
    });
}

struct LineCase {
    const char* name;
    fake::Host host;
    std::string bytes;
    std::vector<std::string> lines;  // then 62 "Input past end of file"
};

TEST_F(LineTest, LineRules) {
    const std::string nul(1, '\0');
    using fake::Host;
    const LineCase cases[] = {
        {"a DORINFO speed is one line", Host::dos, "38400 BAUD,N,8,1\r\n", {"38400 BAUD,N,8,1"}},
        {"quotes and commas kept", Host::dos, "\"Doe, John\", Oslo\r\n", {"\"Doe, John\", Oslo"}},
        {"blanks at either end kept", Host::dos, "  Kari  \r\n", {"  Kari  "}},
        {"CR alone ends a line", Host::dos, "a\rb\r", {"a", "b"}},
        {"the last line needs no line end", Host::dos, "a\r\nb", {"a", "b"}},
        {"empty lines", Host::dos, "\r\n\r\nx\r\n", {"", "", "x"}},
        {"CR CR LF: an empty line between", Host::dos, "a\r\r\nb\r\n", {"a", "", "b"}},
        {"Ctrl-Z ends the data",
         Host::dos,
         "a\r\n\x1A"
         "b\r\n",
         {"a"}},
        {"NUL and bytes from 0x80 as they stand",
         Host::dos,
         "a" + nul + "\x80\r\n",
         {"a" + nul + "\x80"}},
        {"on DOS a lone LF is a byte of the line", Host::dos, "one\ntwo\r\n", {"one\ntwo"}},
        {"on Linux a lone LF ends the line",
         Host::linux_host,
         "0\n-1\n38400\n",
         {"0", "-1", "38400"}},
        {"on Linux CR LF too", Host::linux_host, "a\r\nb\n", {"a", "b"}},
        {"an empty file has no line", Host::dos, "", {}},
    };
    for (const LineCase& c : cases) {
        fresh_machine();
        fake::set_host(c.host);
        std::vector<std::string> lines;
        Outcome outcome = read_lines(c.bytes, lines);
        EXPECT_TRUE(ended_with(outcome, "Input past end of file")) << c.name;
        EXPECT_EQ(lines, c.lines) << c.name;
    }
}

TEST_F(LineTest, LongLinesJoinPiecesUpToTheStringMaximum) {
    const std::string long_line(600, 'x');
    std::vector<std::string> lines;
    Outcome outcome = read_lines(long_line + "\r\nend\r\n", lines);
    EXPECT_TRUE(ended_with(outcome, "Input past end of file"));
    EXPECT_EQ(lines, (std::vector<std::string>{long_line, "end"}));

    fresh_machine();
    outcome = read_lines(std::string(max_string_length + 1, 'y') + "\r\n", lines);
    EXPECT_TRUE(ended_with(outcome, "Illegal function call")) << "one byte beyond a string";
    EXPECT_TRUE(lines.empty());
}

TEST_F(LineTest, ALineAfterAnItemIsTheRestOfItsLine) {
    fake::add_file("C:\\DOOR.SYS", "COM1:,38400 BAUD,N,8,1\r\nnext\r\n");
    std::string rest, next;
    Outcome outcome = run_door([&] {
        open_channel("C:DOOR.SYS", 1, ChannelMode::input);
        ByteString value;
        read_item(1, value);
        read_line(1, value);
        rest = text_of(value);
        read_line(1, value);
        next = text_of(value);
    });
    EXPECT_TRUE(ended_with(outcome, ""));
    EXPECT_EQ(rest, "38400 BAUD,N,8,1");
    EXPECT_EQ(next, "next");
}

struct LineErrorCase {
    const char* name;
    int16_t channel;
    ChannelMode mode;
    std::string error;
};

TEST_F(LineTest, Errors) {
    const LineErrorCase cases[] = {
        {"a channel not open", 2, ChannelMode::input, "Bad file name or number"},
        {"an Append channel", 1, ChannelMode::append, "Input past end of file"},
    };
    for (const LineErrorCase& c : cases) {
        fresh_machine();
        fake::add_file("C:\\LIST.TXT", "a line\r\n");
        Outcome outcome = run_door([&] {
            open_channel("C:LIST.TXT", 1, c.mode);
            ByteString line;
            read_line(c.channel, line);
        });
        EXPECT_TRUE(ended_with(outcome, c.error)) << c.name;
        EXPECT_EQ(fake::file_bytes("C:\\LIST.TXT"), "a line\r\n") << c.name;
    }
}

struct NamedOpenCase {
    const char* name;
    std::string opened;  // the name open_named_channel is given
    std::string error;   // "" when it opens and the line reads
};

TEST_F(LineTest, NamedChannelOpensTheNameAsGiven) {
    const NamedOpenCase cases[] = {
        {"a full path", "C:\\NODE2\\DOOR32.SYS", ""},
        {"in any letter case", "c:\\node2\\door32.sys", ""},
        {"a missing file", "C:\\NODE2\\DOOR.SYS", "File not found"},
        {"a missing directory", "C:\\NODE3\\DOOR32.SYS", "Path not found"},
        {"a directory", "C:\\NODE2", "Path/File access error"},
        {"an empty name", "", "Bad file name or number"},
        {"a name longer than the platform takes", "C:\\" + std::string(300, 'A'), "Bad file name"},
    };
    for (const NamedOpenCase& c : cases) {
        fresh_machine();
        fake::add_file("C:\\NODE2\\DOOR32.SYS", "2\r\n");
        std::string line_read;
        Outcome outcome = run_door([&] {
            open_named_channel(bytes_of(c.opened), 1);
            ByteString line;
            read_line(1, line);
            line_read = text_of(line);
        });
        EXPECT_TRUE(ended_with(outcome, c.error)) << c.name;
        if (c.error.empty()) {
            EXPECT_EQ(line_read, "2") << c.name;
        }
        EXPECT_EQ(fake::open_handles(), 0) << c.name;
    }
}

TEST_F(LineTest, NamedChannelTakesTheChecksOfAnOpen) {
    fake::add_file("C:\\NODE2\\DOOR32.SYS", "2\r\n");
    Outcome outcome = run_door([&] {
        open_named_channel("C:\\NODE2\\DOOR32.SYS", 1);
        open_named_channel("C:\\NODE2\\DOOR32.SYS", 1);
    });
    EXPECT_TRUE(ended_with(outcome, "File already open"));
    fresh_machine();
    outcome = run_door([&] { open_named_channel("C:\\NODE2\\DOOR32.SYS", 0); });
    EXPECT_TRUE(ended_with(outcome, "Bad file name or number"));
}

}  // namespace
