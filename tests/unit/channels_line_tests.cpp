// Whole lines of Input channels (read_line, end_of_file) and whether an Append channel
// starts on a new line (appends_on_new_line).
#include <functional>
#include <string>
#include <vector>

#include "support/fake_files.h"
#include "unit/channels_support.h"

namespace {

using namespace channel_test;

const std::string batch = "C:\\QDINIT.BAT";

using LineTest = ChannelTest;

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

TEST_F(LineTest, Errors) {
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
