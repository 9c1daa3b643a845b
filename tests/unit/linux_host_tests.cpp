// The host's conventions on the scripted machine: Linux line ends in Input channels and
// on a redirected standard input, and the answers to the command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/keyboard.h"
#include "services/usage.h"
#include "support/fake_files.h"
#include "unit/channels_support.h"

namespace {

using namespace channel_test;
using fake::Call;

using toolkit::with_cr_lf;

class LinuxLineEnds : public ChannelTest {
protected:
    // The items of a file until read_item fails, and the outcome, on either host.
    Outcome read_all(const std::string& bytes, pc::HostConventions host,
                     std::vector<std::string>& items) {
        SetUp();
        fake::set_host_conventions(host);
        return ChannelTest::read_all(bytes, items);
    }
};

TEST_F(LinuxLineEnds, ALoneLineFeedReadsAsCrLf) {
    const std::string block(511, 'b');
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> items;  // on Linux, then 62
    };
    const Case cases[] = {
        {"LF-only lines", "COM1:\n38400\nKari\n", {"COM1:", "38400", "Kari"}},
        {"empty lines", "A\n\nB\n", {"A", "", "B"}},
        {"an empty line after CR LF", "A\r\n\nB\r\n", {"A", "", "B"}},
        {"the last line without its LF", "A\nB", {"A", "B"}},
        {"a leading LF is an empty line", "\nA\n", {"", "A"}},
        {"commas and blanks", "  Doe, John  \nOslo\n", {"Doe", "John", "Oslo"}},
        {"a quoted item across an LF", "\"a\nb\"\nc\n", {"a\r\nb", "c"}},
        {"blanks, then the LF", "\"a\"   \nb\n", {"a", "b"}},
        {"LF CR is a line end and a CR", "A\n\rB\n", {"A", "", "B"}},
        {"Ctrl-Z after an LF",
         "A\n\x1A"
         "B\n",
         {"A"}},
        {"an LF that starts the second block", block + "\nX\n", {block, "X"}},
        {"CR at the end of a block, its LF in the next", block + "\r\nX\n", {block, "X"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> items;
        Outcome outcome = read_all(c.bytes, pc::HostConventions::linux_host, items);
        EXPECT_TRUE(ended_with(outcome, "Input past end of file"));
        EXPECT_EQ(items, c.items);
        // The same items as DOS reads from the text with CR LF.
        std::vector<std::string> dos_items;
        read_all(with_cr_lf(c.bytes), pc::HostConventions::dos, dos_items);
        EXPECT_EQ(items, dos_items);
    }
}

TEST_F(LinuxLineEnds, DosKeepsItsRule) {
    std::vector<std::string> items;
    Outcome outcome = read_all("one\ntwo\nthree\n", pc::HostConventions::dos, items);
    EXPECT_TRUE(ended_with(outcome, "Input past end of file"));
    EXPECT_EQ(items, std::vector<std::string>{"onetwothree"});
}

TEST_F(LinuxLineEnds, ReadsStayBlocksOf512) {
    std::vector<std::string> items;
    read_all(std::string(600, 'x') + "\n", pc::HostConventions::linux_host, items);
    std::vector<fake::DosCall> reads = fake::calls_of(Call::read);
    ASSERT_EQ(reads.size(), 3u);
    for (const fake::DosCall& read : reads) EXPECT_EQ(read.requested, 512u);
}

// Append finds its place by the file's own bytes, whatever the host's line ends.
TEST_F(LinuxLineEnds, AppendAfterLfTextKeepsItsBytes) {
    const struct {
        const char* name;
        std::string before, after;
    } cases[] = {
        {"LF lines", "a\nb\n", "a\nb\nTolva\r\n"},
        {"LF lines, then a Ctrl-Z", "a\nb\n\x1A", "a\nb\nTolva\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        fake::set_host_conventions(pc::HostConventions::linux_host);
        fake::add_file("C:\\QDINIT.BAT", c.before);
        Outcome outcome = run_door([] {
            open_channel("C:QDINIT.BAT", 2, ChannelMode::append);
            select_output(2);
            print_line("Tolva");
            close_all();
        });
        EXPECT_TRUE(ended_with(outcome, ""));
        EXPECT_EQ(fake::file_bytes("C:\\QDINIT.BAT"), c.after);
    }
}

// ---- redirected standard input --------------------------------------------------------

struct LinesRun {
    int exit_code;
    std::vector<std::string> lines;
};

// Reads `count` lines from the redirected standard input.
LinesRun read_lines(pc::HostConventions host, const std::string& input, int count) {
    fake::reset_machine();
    fake::set_host_conventions(host);
    fake::redirect_input(true);
    fake::redirect_output(true);
    fake::set_standard_input(input);
    static std::vector<std::string> lines;
    static int wanted;
    lines.clear();
    wanted = count;
    int code = fake::run_program([] {
        start_program("TOLVACFG");
        for (int i = 0; i < wanted; ++i) {
            ByteString line;
            read_keyboard_line("", line);
            lines.push_back(text_of(line));
        }
        end_program();
    });
    return {code, lines};
}

TEST(LinuxRedirectedInput, AnLfEndsTheTypedLineAsEnterDoes) {
    struct Case {
        const char* name;
        pc::HostConventions host;
        std::string input;
        int count;
        int exit_code;
        std::vector<std::string> lines;
    };
    const pc::HostConventions linux_host = pc::HostConventions::linux_host;
    const pc::HostConventions dos = pc::HostConventions::dos;
    const Case cases[] = {
        {"a name with an LF", linux_host, "Sam Sysop\n", 1, 0, {"Sam Sysop"}},
        {"two LF lines", linux_host, "A\nB\n", 2, 0, {"A", "B"}},
        {"an empty LF line, then a name", linux_host, "\nB\n", 2, 0, {"", "B"}},
        {"CR LF lines as before", linux_host, "A\r\nB\r\n", 2, 0, {"A", "B"}},
        {"the LF after a CR is no second line end", linux_host, "A\r\nB\r\n", 3, 62, {"A", "B"}},
        {"LF LF is two lines", linux_host, "A\n\n", 2, 0, {"A", ""}},
        {"editing before the LF", linux_host, "Sma\b\bam\n", 1, 0, {"Sam"}},
        {"on DOS an LF is no Enter", dos, "Sam Sysop\n", 1, 62, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinesRun run = read_lines(c.host, c.input, c.count);
        EXPECT_EQ(run.exit_code, c.exit_code);
        EXPECT_EQ(run.lines, c.lines);
    }
}

// ---- the command line -----------------------------------------------------------------

struct AnswerRun {
    int exit_code;
    bool returned;  // the program went on to run
    std::string output, errors;
};

AnswerRun answer(pc::HostConventions host, pc::CommandRequest request, const char (&name)[9]) {
    fake::reset_machine();
    fake::set_host_conventions(host);
    fake::set_command_request(request);
    static bool returned;
    static const char* module;
    returned = false;
    module = name;
    int code = fake::run_program([] {
        start_program(*reinterpret_cast<const char(*)[9]>(module));
        returned = true;
        end_program();
    });
    return {code, returned, fake::standard_output(), fake::standard_error()};
}

TEST(CommandLineAnswer, UsageAndVersionEndTheProgramBeforeAnythingElse) {
    using pc::CommandRequest;
    const pc::HostConventions linux_host = pc::HostConventions::linux_host;
    const pc::HostConventions dos = pc::HostConventions::dos;
    struct Case {
        const char* name;
        pc::HostConventions host;
        CommandRequest request;
        bool setup;
        int exit_code;
        std::string output_start, errors_start;  // "" for none at all
        std::string line_end;
    };
    const Case cases[] = {
        {"Linux usage", linux_host, CommandRequest::usage, false, 0,
         "Usage: tolva [--help | --version]\nThe last-caller door", "", "\n"},
        {"Linux version", linux_host, CommandRequest::version, false, 0, "TOLVA v1.03\n", "", "\n"},
        {"Linux set-up version", linux_host, CommandRequest::version, true, 0, "TOLVACFG v1.03\n",
         "", "\n"},
        {"Linux wrong arguments", linux_host, CommandRequest::wrong_arguments, true, 2, "",
         "Usage: tolvacfg [--help | --version]\nThe set-up of the TOLVA door", "\n"},
        {"DOS /?", dos, CommandRequest::usage, false, 0, "Usage: TOLVA [/?]\r\nThe last-caller", "",
         "\r\n"},
        {"DOS /? for the set-up", dos, CommandRequest::usage, true, 0,
         "Usage: TOLVACFG [/?]\r\nThe set-up", "", "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnswerRun run =
            c.setup ? answer(c.host, c.request, "TOLVACFG") : answer(c.host, c.request, "TOLVA   ");
        EXPECT_EQ(run.exit_code, c.exit_code);
        EXPECT_FALSE(run.returned);
        EXPECT_EQ(run.output.substr(0, c.output_start.size()), c.output_start) << run.output;
        EXPECT_EQ(run.errors.substr(0, c.errors_start.size()), c.errors_start) << run.errors;
        if (c.output_start.empty()) {
            EXPECT_EQ(run.output, "");
        }
        if (c.errors_start.empty()) {
            EXPECT_EQ(run.errors, "");
        }
        const std::string& text = c.output_start.empty() ? run.errors : run.output;
        EXPECT_EQ(text.substr(text.size() - c.line_end.size()), c.line_end);
        EXPECT_FALSE(fake::handlers_taken());
        EXPECT_TRUE(fake::calls().empty()) << "no file was touched";
        EXPECT_TRUE(fake::executions().empty());
    }
}

TEST(CommandLineAnswer, TheHostsOwnLinesOnly) {
    AnswerRun on_dos = answer(pc::HostConventions::dos, pc::CommandRequest::usage, "TOLVA   ");
    AnswerRun on_linux =
        answer(pc::HostConventions::linux_host, pc::CommandRequest::usage, "TOLVA   ");
    EXPECT_EQ(on_dos.output.find("DOS_DRIVE_"), std::string::npos);
    EXPECT_EQ(on_dos.output.find("--version"), std::string::npos);
    EXPECT_NE(on_dos.output.find("COMSPEC"), std::string::npos);
    EXPECT_NE(on_linux.output.find("DOS_DRIVE_<L>"), std::string::npos);
    EXPECT_EQ(on_linux.output.find("/?"), std::string::npos);
}

TEST(CommandLineAnswer, APlainRunGoesOn) {
    AnswerRun run = answer(pc::HostConventions::linux_host, pc::CommandRequest::run, "TOLVA   ");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(run.returned);
    EXPECT_EQ(run.output, "");
}

}  // namespace
