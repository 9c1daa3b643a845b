// Load and execute: the program file found on the drives, the arguments a command tail
// gives the child, what the child inherits, and the DOS errors of a failed start.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/pc.h"
#include "platform/posix/process/signals.h"
#include "tests/posix/drive_fixture.h"

namespace {

// A child that writes what it got, one line each, to ARGS.OUT beside itself: the
// argument count, every argument from argv[0] on, its working directory, the marker
// entry of its environment; then a line on the descriptor named by OPEN_FD, if any.
const char* const recording_script =
    "#!/bin/sh\n"
    "out=\"$(dirname \"$0\")/ARGS.OUT\"\n"
    "{ echo \"$#\"; printf '%s\\n' \"$0\" \"$@\"; pwd -P; echo \"$TOLVA_MARK\"; } > \"$out\"\n"
    "if [ -n \"$OPEN_FD\" ]; then echo from-child >&\"$OPEN_FD\"; fi\n";

std::vector<uint8_t> tail_of(const std::string& text) {
    std::string tail = static_cast<char>(text.size()) + text + '\r';
    return std::vector<uint8_t>(tail.begin(), tail.end());
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

class Execute : public DriveFixture {
protected:
    void SetUp() override {
        DriveFixture::SetUp();
        make_dir("c/work");
        make_dir("z");
        make_file("c/Command.Com", recording_script, 0755);
        make_file("z/COMMAND.COM", recording_script, 0755);
        setenv("DOS_DRIVE_C", host("c").c_str(), 1);
        map_drive('Z', "z");
        enter("c/work");
        setenv("TOLVA_MARK", "marker-value", 1);
    }
    void TearDown() override {
        unsetenv("TOLVA_MARK");
        unsetenv("OPEN_FD");
        DriveFixture::TearDown();
    }
};

struct ArgumentCase {
    const char* name;
    std::string tail_text;               // the bytes between count and CR
    std::vector<std::string> arguments;  // after argv[0]
};

const ArgumentCase argument_cases[] = {
    {"erase_command",
     "/C ERASE C:\\QD\\DISPLAY\\QDNOD1.*",
     {"/C", "ERASE C:\\QD\\DISPLAY\\QDNOD1.*"}},
    {"lower_case_name", "/C ERASE sysop.dat", {"/C", "ERASE sysop.dat"}},
    {"empty_tail", "", {}},
    {"shell_characters_stay_text",
     "/C ERASE $(touch PWNED); `touch PWNED2` | >X *",
     {"/C", "ERASE $(touch PWNED); `touch PWNED2` | >X *"}},
    {"blanks_kept", "/C   two  blanks ", {"/C", "  two  blanks "}},
};

class ExecuteArguments : public Execute, public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(ExecuteArguments, TheChildGetsPathSlashCAndTheText) {
    const ArgumentCase& c = GetParam();
    std::vector<uint8_t> tail = tail_of(c.tail_text);

    pc::DosResult result = pc::execute("\\COMMAND.COM", tail.data());

    ASSERT_EQ(result.error, 0);
    std::vector<std::string> expected = {std::to_string(c.arguments.size()), host("c/Command.Com")};
    expected.insert(expected.end(), c.arguments.begin(), c.arguments.end());
    expected.push_back(host("c/work"));
    expected.push_back("marker-value");
    EXPECT_EQ(lines_of(contents("c/ARGS.OUT")), expected);
    EXPECT_FALSE(present("c/work/PWNED"));
    EXPECT_FALSE(present("c/work/PWNED2"));
    EXPECT_FALSE(present("c/work/X"));
}

INSTANTIATE_TEST_SUITE_P(Execute, ExecuteArguments, ::testing::ValuesIn(argument_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Execute, ADrivePathStartsTheProgramOnThatDrive) {
    std::vector<uint8_t> tail = tail_of("/C DEL X");
    ASSERT_EQ(pc::execute("Z:\\COMMAND.COM", tail.data()).error, 0);
    EXPECT_EQ(lines_of(contents("z/ARGS.OUT"))[1], host("z/COMMAND.COM"));
    EXPECT_FALSE(present("c/ARGS.OUT"));
}

TEST_F(Execute, TheChildWritesToAnInheritedHandle) {
    pc::DosResult channel = pc::create_file("C:\\WORK\\CHANNEL.TXT");
    ASSERT_EQ(channel.error, 0);
    setenv("OPEN_FD", std::to_string(channel.value).c_str(), 1);
    std::vector<uint8_t> tail = tail_of("");

    ASSERT_EQ(pc::execute("C:\\COMMAND.COM", tail.data()).error, 0);
    pc::close_file(channel.value);
    EXPECT_EQ(contents("c/work/CHANNEL.TXT"), "from-child\n");
}

TEST_F(Execute, TheParentIgnoresInterruptsWhileItWaits) {
    make_file("c/KILLER.SH", "#!/bin/sh\nkill -INT $PPID\nkill -QUIT $PPID\nsleep 0.2\n", 0755);
    struct sigaction before {};
    sigaction(SIGINT, nullptr, &before);
    std::vector<uint8_t> tail = tail_of("");

    EXPECT_EQ(pc::execute("C:\\KILLER.SH", tail.data()).error, 0);

    posix::settle_dispositions();  // given back for the program's next wait
    struct sigaction after {};
    sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler) << "SIGINT given back after the child";
}

// The signals a child finds ignored, from its SigIgn mask.
struct ChildSignals {
    bool interrupt, quit, broken_pipe;
};

struct DispositionCase {
    const char* name;
    bool ignored_before;  // SIGINT and SIGQUIT ignored before the execute
};

const DispositionCase disposition_cases[] = {
    {"default_before", false},
    {"ignored_before", true},
};

class ExecuteDispositions : public Execute, public ::testing::WithParamInterface<DispositionCase> {
protected:
    void TearDown() override {
        signal(SIGINT, SIG_DFL);
        signal(SIGQUIT, SIG_DFL);
        posix::forget_dispositions();
        Execute::TearDown();
    }
    ChildSignals child_signals() {
        std::string mask = contents("c/SIGIGN.OUT");
        unsigned long long bits = std::stoull(mask, nullptr, 16);
        return {(bits >> (SIGINT - 1) & 1) != 0, (bits >> (SIGQUIT - 1) & 1) != 0,
                (bits >> (SIGPIPE - 1) & 1) != 0};
    }
};

// The parent's own SIGINT/SIGQUIT ignoring while it waits never reaches the child, and
// SIGPIPE, ignored by the run from its first call on, reaches it as the run found it.
TEST_P(ExecuteDispositions, TheChildGetsTheSignalsAsTheProgramHadThem) {
    make_file("c/SIGS.SH",
              "#!/bin/sh\nsed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status > \"$(dirname "
              "\"$0\")/SIGIGN.OUT\"\n",
              0755);
    void (*before)(int) = GetParam().ignored_before ? SIG_IGN : SIG_DFL;
    signal(SIGINT, before);
    signal(SIGQUIT, before);
    posix::forget_dispositions();  // set behind the platform's back
    pc::dos_version();             // the run's first call: SIGPIPE ignored from here on
    std::vector<uint8_t> tail = tail_of("");

    ASSERT_EQ(pc::execute("C:\\SIGS.SH", tail.data()).error, 0);

    ChildSignals child = child_signals();
    EXPECT_EQ(child.interrupt, GetParam().ignored_before);
    EXPECT_EQ(child.quit, GetParam().ignored_before);
    EXPECT_FALSE(child.broken_pipe);
}

INSTANTIATE_TEST_SUITE_P(Execute, ExecuteDispositions, ::testing::ValuesIn(disposition_cases),
                         [](const auto& info) { return std::string(info.param.name); });

struct StartFailure {
    const char* name;
    const char* program;
    uint16_t error;
};

const StartFailure start_failures[] = {
    {"missing_file", "C:\\NOCMD.COM", pc::dos_file_not_found},
    {"missing_directory", "C:\\NODIR\\COMMAND.COM", pc::dos_path_not_found},
    {"unmapped_drive", "Q:\\COMMAND.COM", pc::dos_path_not_found},
    {"not_executable", "C:\\PLAIN.COM", pc::dos_access_denied},
    {"a_directory", "C:\\WORK", pc::dos_access_denied},
    {"not_a_program", "C:\\GARBAGE.COM", pc::dos_access_denied},
    {"script_without_its_interpreter", "C:\\NOSHELL.COM", pc::dos_access_denied},
};

class ExecuteFailure : public Execute, public ::testing::WithParamInterface<StartFailure> {};

TEST_P(ExecuteFailure, AnswersWithTheDosError) {
    make_file("c/PLAIN.COM", recording_script, 0644);
    make_file("c/GARBAGE.COM", std::string("\x01\x02\x03 not a program\n"), 0755);
    make_file("c/NOSHELL.COM", "#!/no/such/interpreter\n", 0755);
    std::vector<uint8_t> tail = tail_of("/C ERASE X");

    EXPECT_EQ(pc::execute(GetParam().program, tail.data()).error, GetParam().error);
    EXPECT_EQ(pc::extended_error(), GetParam().error);
    EXPECT_FALSE(present("c/ARGS.OUT"));
}

INSTANTIATE_TEST_SUITE_P(Execute, ExecuteFailure, ::testing::ValuesIn(start_failures),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
