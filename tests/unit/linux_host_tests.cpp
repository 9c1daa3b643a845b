// The host's conventions on the scripted machine: Linux line ends in Input channels and
// on a redirected standard input, and the answers to the command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/keyboard.h"
#include "services/usage.h"
#include "services/version.h"
#include "support/fake_files.h"
#include "unit/channels_support.h"

namespace {

using namespace channel_test;
using fake::Call;

using toolkit::with_cr_lf;

// Fixture for the channel tests with a choice of host. Its read_all takes three arguments and
// hides the one inherited from ChannelTest, so a test in this class can't call the two-argument
// form by accident and leave the host unsaid.
class LinuxLineEnds : public ChannelTest {
protected:
    // The items of a file until read_item fails, and the outcome, on either host.
    Outcome read_all(const std::string& bytes, fake::Host host, std::vector<std::string>& items) {
        // The machine is made fresh before the host is chosen, so the choice holds for the new
        // machine whatever the reset does to the host. Each call therefore starts without the
        // files or recorded calls of the last one.
        fresh_machine();
        fake::set_host(host);
        // The qualified name is needed: plain read_all would find only the three-argument method
        // of this class, and the call would not compile.
        return ChannelTest::read_all(bytes, items);
    }
};

TEST_F(LinuxLineEnds, ALoneLineFeedReadsAsCrLf) {
    // With 511 bytes in front, the next byte is the 512th, the last of a first block. In the CR LF
    // case that is the CR, and its LF opens the second block. In the LF case it is the LF itself;
    // once the text has CR LF for the DOS run, the CR ends the first block and the LF starts the
    // second.
    const std::string block(511, 'b');
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> items;  // on Linux, then 62
    };
    // An LF inside quotes is part of the item and comes out as CR LF, so "a LF b" gives four
    // bytes. In "A LF CR B" the LF ends A and the CR then ends an empty item. Ctrl-Z ends the
    // text, so B is not read. Its literal is split in two because B is a hexadecimal digit and
    // would otherwise be taken into the \x escape.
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
        Outcome outcome = read_all(c.bytes, fake::Host::linux_host, items);
        // The items are read until one fails, so the error is the expected end in each case, also
        // where Ctrl-Z stops the reading before the last byte.
        EXPECT_TRUE(ended_with(outcome, "Input past end of file"));
        EXPECT_EQ(items, c.items);
        // The same items as DOS reads from the text with CR LF.
        std::vector<std::string> dos_items;
        // The outcome is dropped here, since only the items matter for the comparison. They go to
        // a vector of their own, so that a failed Linux run can't colour the DOS result.
        read_all(with_cr_lf(c.bytes), fake::Host::dos, dos_items);
        EXPECT_EQ(items, dos_items);
    }
}

TEST_F(LinuxLineEnds, DosKeepsItsRule) {
    std::vector<std::string> items;
    // Without a CR no line ends on DOS. The LFs are left out and the three words run together into
    // one item of 3 + 3 + 5 = 11 characters, which the end of the file closes.
    Outcome outcome = read_all("one\ntwo\nthree\n", fake::Host::dos, items);
    EXPECT_TRUE(ended_with(outcome, "Input past end of file"));
    EXPECT_EQ(items, std::vector<std::string>{"onetwothree"});
}

TEST_F(LinuxLineEnds, ReadsStayBlocksOf512) {
    std::vector<std::string> items;
    // The file has 601 bytes: the first read gets 512, the second the remaining 89, and the third
    // finds the end. The size asked for must stay 512 in all three, even though fewer bytes are
    // left.
    read_all(std::string(600, 'x') + "\n", fake::Host::linux_host, items);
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
    // In both cases the new line starts at offset 4. With the Ctrl-Z that is the place of the mark
    // itself, which is overwritten rather than left in the middle of the text. The old LFs stay
    // single, while the appended line gets CR LF on the Linux host too.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_machine();
        fake::set_host(fake::Host::linux_host);
        fake::add_file("C:\\QDINIT.BAT", c.before);
        Outcome outcome = run_door([] {
            // The name has a drive but no backslash, so it is relative to the current directory of
            // C:. The file added above is found because that directory is the root.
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
    // The lines completed before the program ended; fewer than asked for when the input ran out.
    std::vector<std::string> lines;
};

// Reads `count` lines from the redirected standard input.
LinesRun read_lines(fake::Host host, const std::string& input, int count) {
    fake::reset_machine();
    fake::set_host(host);
    fake::redirect_input(true);
    fake::redirect_output(true);
    fake::set_standard_input(input);
    // The lambda captures nothing and reaches these because they are static. They outlive the
    // call, so both must be set again before each run, or lines of an earlier case would still be
    // there.
    static std::vector<std::string> lines;
    static int wanted;
    lines.clear();
    wanted = count;
    int code = fake::run_program([] {
        start_program("TOLVACFG");
        for (int i = 0; i < wanted; ++i) {
            ByteString line;
            read_keyboard_line("", line);
            // Reached only after a complete line. When the input ends first, error 62 ends the
            // program inside read_keyboard_line, and the unfinished line is not added.
            lines.push_back(text_of(line));
        }
        end_program();
    });
    return {code, lines};
}

TEST(LinuxRedirectedInput, AnLfEndsTheTypedLineAsEnterDoes) {
    struct Case {
        const char* name;
        fake::Host host;
        std::string input;
        int count;
        int exit_code;
        std::vector<std::string> lines;
    };
    const fake::Host linux_host = fake::Host::linux_host;
    const fake::Host dos = fake::Host::dos;
    // Asking for three lines of "A CR LF B CR LF" shows that the LF is swallowed with its CR: were
    // it a line end too, the lines A, empty, B would fill the count and the exit code would be 0.
    // In the editing case two backspaces take "Sma" back to "S", and "am" makes it "Sam". On DOS
    // the input ends before any Enter, hence 62 and no line.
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

// The program's own usage lines, as door/ and setup/ hand theirs to the frame.
constexpr const char* program_lines[] = {"what @ does", "what it reads", nullptr};

AnswerRun answer(fake::Host host, pc::CommandRequest request, const char (&name)[9]) {
    // The request is set before the program runs because start_program acts on it. For usage,
    // version or wrong arguments it ends the program itself, so the two statements after it don't
    // run and returned stays false.
    fake::reset_machine();
    fake::set_host(host);
    fake::set_command_request(request);
    // Static for the lambda without captures, and set anew below, since a true left by an earlier
    // run would look like a program that went on.
    static bool returned;
    static const char* module;
    returned = false;
    module = name;
    int code = fake::run_program([] {
        // module keeps only the address of the first character, while start_program wants an array
        // of nine: eight for the padded name and one for the closing zero. The cast restores that
        // type, and it holds because name is such an array.
        start_program(*reinterpret_cast<const char(*)[9]>(module), program_lines);
        returned = true;
        end_program();
    });
    return {code, returned, fake::standard_output(), fake::standard_error()};
}

// The lines with each one's end.
std::string lines_of(const std::vector<std::string>& lines, const std::string& line_end) {
    // The last line gets its end as well, and an empty entry adds a line end alone, which is how
    // the blank line in the usage arises.
    std::string text;
    for (const std::string& line : lines) text += line + line_end;
    return text;
}

const std::vector<std::string> exit_code_lines = {
    "Exit code: 0 when done, a run-time error's number after its report (53",
    "File not found, 62 Input past end of file ...), 255 for a start-up failure",
    "or an internal error.",
};

// The usage as the frame puts it together: the host's lines around the program's.
std::string usage_of(const std::string& name, const std::string& line_end) {
    std::vector<std::string> lines = {"synopsis of " + name,
                                      "what " + name + " does",
                                      "what it reads",
                                      "",
                                      "naming",
                                      "Environment:",
                                      "  entry",
                                      "Options:",
                                      "  option"};
    lines.insert(lines.end(), exit_code_lines.begin(), exit_code_lines.end());
    lines.push_back("exit codes of " + name);
    lines.push_back("closing of " + name);
    return lines_of(lines, line_end);
}

std::string version_of(const std::string& name, const std::string& line_end) {
    // TOLVA_VERSION must be a string literal, because it is joined to the blank before it at
    // compile time.
    return lines_of({name + " " TOLVA_VERSION, "Copyright (c) the TOLVA developers",
                     "License: MIT; this is free software: you are free to change and "
                     "redistribute it."},
                    line_end);
}

TEST(CommandLineAnswer, UsageAndVersionEndTheProgramBeforeAnythingElse) {
    using pc::CommandRequest;
    const fake::Host linux_host = fake::Host::linux_host;
    const fake::Host dos = fake::Host::dos;
    struct Case {
        const char* name;
        fake::Host host;
        CommandRequest request;
        bool setup;
        int exit_code;
        std::string output, errors;
    };
    const Case cases[] = {
        {"Linux usage", linux_host, CommandRequest::usage, false, 0, usage_of("tolva", "\n"), ""},
        {"Linux set-up usage", linux_host, CommandRequest::usage, true, 0,
         usage_of("tolvacfg", "\n"), ""},
        {"Linux version", linux_host, CommandRequest::version, false, 0, version_of("tolva", "\n"),
         ""},
        {"Linux set-up version", linux_host, CommandRequest::version, true, 0,
         version_of("tolvacfg", "\n"), ""},
        {"Linux wrong arguments", linux_host, CommandRequest::wrong_arguments, true, 2, "",
         "wrong argument for tolvacfg\n"},
        {"Linux set-up with an argument of its own", linux_host, CommandRequest::own_arguments,
         true, 2, "", "wrong argument for tolvacfg\n"},
        {"DOS /?", dos, CommandRequest::usage, false, 0, usage_of("TOLVA", "\r\n"), ""},
        {"DOS /? for the set-up", dos, CommandRequest::usage, true, 0, usage_of("TOLVACFG", "\r\n"),
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnswerRun run =
            c.setup ? answer(c.host, c.request, "TOLVACFG") : answer(c.host, c.request, "TOLVA   ");
        EXPECT_EQ(run.exit_code, c.exit_code);
        EXPECT_FALSE(run.returned);
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(run.errors, c.errors);
        EXPECT_FALSE(fake::handlers_taken());
        EXPECT_TRUE(fake::calls().empty()) << "no file was touched";
        EXPECT_TRUE(fake::executions().empty());
    }
}

TEST(CommandLineAnswer, APlainRunGoesOn) {
    // The counterpart of the cases above: with the request run, start_program returns, returned is
    // set, and the exit code 0 comes from end_program.
    AnswerRun run = answer(fake::Host::linux_host, pc::CommandRequest::run, "TOLVA   ");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(run.returned);
    EXPECT_EQ(run.output, "");
}

}  // namespace
