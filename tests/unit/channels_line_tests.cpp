// Whole lines from Input channels: the line ends of DOS and of Linux text, what a line
// keeps that an item would not (commas, quotes, blanks), the end of the data, and the
// errors of read_line; the Input channel on a named file; the end of an Input channel's
// data (end_of_file) and whether an Append channel starts on a new line
// (appends_on_new_line).
#include <functional>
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

TEST_F(LineTest, LongLinesKeepTheirFirst255Bytes) {
    std::vector<std::string> lines;
    Outcome outcome = read_lines(std::string(600, 'x') + "\r\nend\r\n", lines);
    EXPECT_TRUE(ended_with(outcome, "Input past end of file"));
    EXPECT_EQ(lines, (std::vector<std::string>{std::string(255, 'x'), "end"}));

    fresh_machine();
    outcome = read_lines(std::string(max_string_length + 1, 'y') + "\r\n", lines);
    EXPECT_TRUE(ended_with(outcome, "Input past end of file")) << "one byte beyond a string";
    EXPECT_EQ(lines, (std::vector<std::string>{std::string(255, 'y')}));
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
        {"an Append channel", 1, ChannelMode::append, "Bad file mode"},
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

const std::string batch = "C:\\QDINIT.BAT";

TEST_F(LineTest, LinesUpToTheEndOfTheData) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"CR LF lines", "@echo off\r\nTolva\r\n", {"@echo off", "Tolva"}},
        {"last line without a line end", "a\r\nb", {"a", "b"}},
        {"blanks, commas and quotes kept", "  a, \"b\" \r\n", {"  a, \"b\" "}},
        {"empty lines", "\r\n\r\nx\r\n", {"", "", "x"}},
        {"CR alone ends a line", "a\rb\r\n", {"a", "b"}},
        {"LF alone stays in the line where text ends in CR LF", "a\nb\n", {"a\nb\n"}},
        {"a Ctrl-Z ends the data",
         "a\r\n\x1A"
         "b\r\n",
         {"a"}},
        {"empty file", "", {}},
        {"a line of 300 bytes keeps 255",
         std::string(300, 'x') + "\r\ny\r\n",
         {std::string(255, 'x'), "y"}},
    };
    for (const Case& c : cases) {
        fresh_machine();
        fake::add_file(batch, c.bytes);
        std::vector<std::string> lines;
        Outcome outcome = run_door([&] {
            open_channel("C:\\QDINIT.BAT", 1, ChannelMode::input);
            ByteString line;
            while (!end_of_file(1)) {
                read_line(1, line);
                lines.push_back(text_of(line));
            }
            read_line(1, line);
        });
        EXPECT_TRUE(ended_with(outcome, "Input past end of file")) << c.name;
        EXPECT_EQ(lines, c.lines) << c.name;
    }
}

TEST_F(LineTest, ItemsAndLinesReadOnFromEachOther) {
    fake::add_file(batch, "a, b\r\nc, d\r\n");
    std::vector<std::string> read;
    Outcome outcome = run_door([&] {
        open_channel("C:\\QDINIT.BAT", 1, ChannelMode::input);
        ByteString text;
        read_item(1, text);
        read.push_back(text_of(text));
        read_line(1, text);
        read.push_back(text_of(text));
        read_line(1, text);
        read.push_back(text_of(text));
    });
    EXPECT_TRUE(ended_with(outcome, ""));
    EXPECT_EQ(read, std::vector<std::string>({"a", " b", "c, d"}));
}

TEST_F(LineTest, AppendsOnNewLineAfterALineEndOrNothing) {
    struct Case {
        const char* name;
        std::string bytes;  // "-": no file
        bool on_new_line;
    };
    const Case cases[] = {
        {"no file", "-", true},
        {"empty file", "", true},
        {"CR LF last", "a\r\n", true},
        {"LF last", "a\n", true},
        {"CR last", "a\r", true},
        {"text last", "a\r\nb", false},
        {"a Ctrl-Z after a line end", "a\r\n\x1A", true},
        {"a Ctrl-Z after text", "a\x1A", false},
        {"only a Ctrl-Z", "\x1A", true},
        {"text last, 200 bytes in", std::string(199, 'x') + "\r\ny", false},
        {"a Ctrl-Z at the start of the last 128 bytes",
         std::string(127, 'x') + "\n\x1A" + std::string(127, 'z'), true},
    };
    for (const Case& c : cases) {
        fresh_machine();
        if (c.bytes != "-") fake::add_file(batch, c.bytes);
        bool on_new_line = !c.on_new_line;
        Outcome outcome = run_door([&] {
            open_channel("C:\\QDINIT.BAT", 1, ChannelMode::append);
            on_new_line = appends_on_new_line(1);
        });
        EXPECT_TRUE(ended_with(outcome, "")) << c.name;
        EXPECT_EQ(on_new_line, c.on_new_line) << c.name;
    }
}

TEST_F(LineTest, ErrorsOfEachLineCall) {
    struct Case {
        const char* name;
        std::function<void()> call;
        std::string error;
    };
    ByteString line;
    const Case cases[] = {
        {"a line from an Append channel", [&] { read_line(2, line); }, "Bad file mode"},
        {"the end of an Append channel", [] { end_of_file(2); }, "Bad file mode"},
        {"a new line of an Input channel", [] { appends_on_new_line(1); }, "Bad file mode"},
        {"a line from a channel not open", [&] { read_line(3, line); }, "Bad file name or number"},
        {"the end of channel 0", [] { end_of_file(0); }, "Bad file name or number"},
        {"a new line of a channel not open", [] { appends_on_new_line(3); },
         "Bad file name or number"},
    };
    for (const Case& c : cases) {
        fresh_machine();
        fake::add_file(batch, "a\r\n");
        Outcome outcome = run_door([&] {
            open_channel("C:\\QDINIT.BAT", 1, ChannelMode::input);
            open_channel("C:\\QDNOD1.CLR", 2, ChannelMode::append);
            c.call();
        });
        EXPECT_TRUE(ended_with(outcome, c.error)) << c.name;
    }
}

}  // namespace
