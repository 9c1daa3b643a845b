// Version, environment block, clock, code locations, device information, direct console
// output, Ctrl-C checking as SIGINT, the handlers, memory and the program's exit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/pc.h"
#include "platform/posix/process/signals.h"
#include "platform/posix/process/system.h"
#include "platform/posix/terminal/terminal.h"
#include "posix/terminal_environment.h"
#include "tests/posix/child_output.h"

extern "C" char** environ;
extern "C" const char __executable_start[];

namespace {

TEST(System, ReportsDosFive) { EXPECT_EQ(pc::dos_version(), 0x0500); }

TEST(System, TheEnvironmentBlockIsTheProcessEnvironmentInOrder) {
    setenv("TOLVA_BLOCK_MARK", "a=b c\x01\xFE", 1);
    posix::rebuild_environment_block();

    std::string expected;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        expected += *entry;
        expected += '\0';
    }
    expected += '\0';
    const char* block = pc::environment_block();
    EXPECT_EQ(std::string(block, expected.size()), expected);
    EXPECT_NE(std::string(block, expected.size())
                  .find(std::string("TOLVA_BLOCK_MARK=a=b c\x01\xFE") + '\0'),
              std::string::npos);
    unsetenv("TOLVA_BLOCK_MARK");
    posix::rebuild_environment_block();
}

TEST(System, AnEmptyEnvironmentIsTheEndingEntryAlone) {
    char** saved = environ;
    char* none[] = {nullptr};
    environ = none;
    posix::rebuild_environment_block();
    const char* block = pc::environment_block();
    environ = saved;
    EXPECT_EQ(block[0], '\0');
    posix::rebuild_environment_block();
}

// The bounds come from the same clock: time() may read a coarser one that lags behind.
static time_t realtime_seconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec;
}

TEST(System, TheTimeOfDayIsLocalTimeWithHundredths) {
    time_t before = realtime_seconds();
    pc::TimeOfDay now = pc::time_of_day();
    time_t after = realtime_seconds();
    tm first{}, last{};
    localtime_r(&before, &first);
    localtime_r(&after, &last);
    if (first.tm_yday != last.tm_yday) GTEST_SKIP() << "midnight passed";
    int seconds = now.hours * 3600 + now.minutes * 60 + now.seconds;
    EXPECT_GE(seconds, first.tm_hour * 3600 + first.tm_min * 60 + first.tm_sec);
    EXPECT_LE(seconds, last.tm_hour * 3600 + last.tm_min * 60 + last.tm_sec);
    EXPECT_LT(now.hundredths, 100);
}

struct LocationCase {
    const char* name;
    uintptr_t distance;  // from the start of the program's image
    uint16_t segment, offset;
};

const LocationCase location_cases[] = {
    {"the_start", 0, 0x0000, 0x0000},
    {"within_the_first_64k", 0x1234, 0x0000, 0x1234},
    {"beyond_64k", 0x12345, 0x0001, 0x2345},
    {"high_bits", 0xABCD1234, 0xABCD, 0x1234},
};

class CodeLocation : public ::testing::TestWithParam<LocationCase> {};

TEST_P(CodeLocation, SplitsTheDistanceFromTheImageStart) {
    pc::CodeLocation location = pc::code_location(__executable_start + GetParam().distance);
    EXPECT_EQ(location.segment, GetParam().segment);
    EXPECT_EQ(location.offset, GetParam().offset);
}

INSTANTIATE_TEST_SUITE_P(System, CodeLocation, ::testing::ValuesIn(location_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DeviceInfo, ATerminalIsTheConsole) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);

    EXPECT_EQ(pc::device_info(static_cast<uint16_t>(terminal)),
              pc::device_is_device | pc::device_console_in | pc::device_console_out);
    close(terminal);
    close(master);
}

TEST(DeviceInfo, APipeOrAFileIsNoDevice) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    int file = open("/proc/self/exe", O_RDONLY);
    EXPECT_EQ(pc::device_info(static_cast<uint16_t>(ends[0])), 0);
    EXPECT_EQ(pc::device_info(static_cast<uint16_t>(ends[1])), 0);
    EXPECT_EQ(pc::device_info(static_cast<uint16_t>(file)), 0);
    close(ends[0]);
    close(ends[1]);
    close(file);
}

TEST(ConsoleOutput, DirectBytesReachStandardOutputUnchanged) {
    int code;
    std::string out = output_of_child(
        [] {
            for (uint8_t byte :
                 {uint8_t(7), uint8_t('A'), uint8_t(0xFE), uint8_t('\r'), uint8_t('\n')})
                pc::direct_console_out(byte);
        },
        &code);
    EXPECT_EQ(out,
              "\x07"
              "A\xFE\r\n");
}

// The display on a packet socket, direct output on the pipe: a byte written directly
// moves the terminal's cursor, so the next move to the display's own cell is sent.
TEST(ConsoleOutput, DirectBytesSendTheCursorBackToTheDisplaysCell) {
    posix_test::TerminalEnvironment environment;  // a UTF-8 xterm
    int sockets[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sockets), 0);
    int code;
    std::string out = output_of_child(
        [&] {
            posix::use_terminal(sockets[0]);
            pc::set_cursor_position(0, 5, 9);
            posix::flush_terminal();
            pc::direct_console_out('*');
            posix::flush_terminal();           // the cursor stays after the byte
            pc::set_cursor_position(0, 5, 9);  // the cell the display had already
            posix::flush_terminal();
        },
        &code);
    std::vector<std::string> sent;
    char buffer[4096];
    ssize_t n;
    while ((n = recv(sockets[1], buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
        sent.emplace_back(buffer, static_cast<size_t>(n));
    close(sockets[0]);
    close(sockets[1]);
    EXPECT_EQ(out, "*");
    ASSERT_EQ(sent.size(), 2u) << "the first move and the move back";
    EXPECT_EQ(sent[0], "\x1b[6;10H");
    EXPECT_EQ(sent[1], "\x1b[6;10H");
}

TEST(ConsoleOutput, WaitingForAKeyWithoutATerminalReturnsAtOnce) {
    int code;
    output_of_child(
        [] {
            setsid();  // no controlling terminal, standard output a pipe: no display terminal
            int nothing = open("/dev/null", O_RDWR);
            dup2(nothing, 0);
            posix::use_terminal(-1);
            pc::flush_type_ahead();
            pc::flush_type_ahead_and_wait_key();
            _exit(3);
        },
        &code);
    EXPECT_EQ(code, 3);
}

TEST(Exit, EndsWithTheCodeAndNothingAfter) {
    int code;
    std::string out = output_of_child(
        [] {
            atexit([] {
                ssize_t ignored = write(1, "atexit ran", 10);
                (void)ignored;
            });
            pc::write_file(1, "before", 6);
            pc::exit_program(42);
        },
        &code);
    EXPECT_EQ(code, 42);
    EXPECT_EQ(out, "before");
}

// Each test starts and ends with SIGINT and SIGQUIT at their default action.
class Signals : public ::testing::Test {
protected:
    void SetUp() override { set(SIGINT, SIG_DFL, SIGQUIT, SIG_DFL); }
    void TearDown() override {
        pc::give_back_handlers();
        set(SIGINT, SIG_DFL, SIGQUIT, SIG_DFL);
    }
    // Dispositions set behind the platform's back, which then looks at them again.
    static void set(int first, void (*first_handler)(int), int second = 0,
                    void (*second_handler)(int) = nullptr) {
        signal(first, first_handler);
        if (second != 0) signal(second, second_handler);
        posix::forget_dispositions();
    }
    static void (*disposition(int signal_number))(int) {
        struct sigaction now {};
        sigaction(signal_number, nullptr, &now);
        return now.sa_handler;
    }
    static void own_handler(int) {}
};

TEST_F(Signals, CheckingOffIgnoresInterruptsAndOnGivesTheDefaultBack) {
    EXPECT_TRUE(pc::break_checking());
    pc::set_break_checking(false);
    EXPECT_FALSE(pc::break_checking());
    EXPECT_EQ(disposition(SIGINT), SIG_IGN);
    pc::set_break_checking(false);  // again: what it gives back stays the default
    pc::set_break_checking(true);
    EXPECT_TRUE(pc::break_checking());
    posix::settle_dispositions();  // in place from the next wait on
    EXPECT_EQ(disposition(SIGINT), SIG_DFL);
}

TEST_F(Signals, CheckingOnGivesBackAHandlerFoundBefore) {
    set(SIGINT, own_handler);
    EXPECT_TRUE(pc::break_checking());
    pc::set_break_checking(false);
    EXPECT_EQ(disposition(SIGINT), SIG_IGN);
    pc::set_break_checking(true);
    posix::settle_dispositions();
    EXPECT_EQ(disposition(SIGINT), &own_handler);
}

TEST_F(Signals, InterruptsIgnoredAtStartReadAsCheckingOff) {
    set(SIGINT, SIG_IGN);
    EXPECT_FALSE(pc::break_checking());
    pc::set_break_checking(false);
    EXPECT_EQ(disposition(SIGINT), SIG_IGN) << "off stays off";
}

TEST_F(Signals, TakenHandlersIgnoreQuitUntilGivenBack) {
    set(SIGQUIT, own_handler);
    pc::take_handlers();
    EXPECT_EQ(disposition(SIGQUIT), SIG_IGN);
    EXPECT_EQ(disposition(SIGINT), SIG_DFL) << "SIGINT belongs to Ctrl-C checking";
    pc::take_handlers();  // taken twice: the first saved disposition is kept
    pc::give_back_handlers();
    posix::settle_dispositions();
    EXPECT_EQ(disposition(SIGQUIT), &own_handler);
    pc::give_back_handlers();
    posix::settle_dispositions();
    EXPECT_EQ(disposition(SIGQUIT), &own_handler);
}

// Given back and taken again before the program waits, as around the interpreter, a
// disposition stays as it is: the give-back counts from the next wait on.
TEST_F(Signals, AGiveBackWaitsForTheNextWait) {
    set(SIGQUIT, own_handler);
    pc::take_handlers();
    pc::give_back_handlers();
    EXPECT_EQ(disposition(SIGQUIT), SIG_IGN) << "nothing set yet";
    pc::take_handlers();
    posix::settle_dispositions();
    EXPECT_EQ(disposition(SIGQUIT), SIG_IGN) << "taken again: never given back";
    pc::give_back_handlers();
    posix::settle_dispositions();
    EXPECT_EQ(disposition(SIGQUIT), &own_handler);
}

// The termination signals once recorded: one found ignored stays ignored, any other
// is recorded. The program records them once, so each case runs in a fresh start of this
// test program (TOLVA_TERMINATION_CASE set), which ends with 0 when the case holds.
struct TerminationCase {
    const char* name;
    void (*found)(int);
    bool recorded;
};

void own_termination_handler(int) {}

const TerminationCase termination_cases[] = {
    {"default", SIG_DFL, true},
    {"ignored", SIG_IGN, false},
    {"handler", own_termination_handler, true},
};

class TerminationSignals : public ::testing::TestWithParam<TerminationCase> {};

[[noreturn]] void check_termination_case(const TerminationCase& param) {
    for (int number : {SIGTERM, SIGHUP}) signal(number, param.found);
    posix::take_termination_signals();
    bool holds = true;
    for (int number : {SIGTERM, SIGHUP}) {
        struct sigaction now {};
        sigaction(number, nullptr, &now);
        bool ignored = now.sa_handler == SIG_IGN;
        bool recorded = !ignored && now.sa_handler != param.found;
        holds = holds && recorded == param.recorded && ignored != param.recorded;
    }
    raise(SIGHUP);  // recorded: pending; ignored: nothing
    holds = holds && posix::termination_pending() == param.recorded;
    _exit(holds ? 0 : 1);
}

TEST_P(TerminationSignals, AreRecordedUnlessFoundIgnored) {
    if (getenv("TOLVA_TERMINATION_CASE") != nullptr) check_termination_case(GetParam());
    std::string filter =
        std::string("--gtest_filter=System/TerminationSignals.*/") + GetParam().name;
    char marker[] = "TOLVA_TERMINATION_CASE=1";
    char* argv[] = {const_cast<char*>("/proc/self/exe"), filter.data(), nullptr};
    char* envp[] = {marker, nullptr};
    pid_t child;
    ASSERT_EQ(posix_spawn(&child, argv[0], nullptr, nullptr, argv, envp), 0);
    int status = 0;
    ASSERT_TRUE(toolkit::wait_for_child(child, 30, &status)) << "no end within 30 s";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

INSTANTIATE_TEST_SUITE_P(System, TerminationSignals, ::testing::ValuesIn(termination_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Memory, TheStringSpaceIsOneWritableBlock) {
    pc::Memory memory = pc::string_space_memory();
    ASSERT_NE(memory.base, nullptr);
    ASSERT_EQ(memory.size, 160u * 1024u);
    memory.base[0] = 0x5A;
    memory.base[memory.size - 1] = 0xA5;
    pc::Memory again = pc::string_space_memory();
    EXPECT_EQ(again.base, memory.base);
    EXPECT_EQ(again.size, memory.size);
    EXPECT_EQ(again.base[0], 0x5A);
    EXPECT_EQ(again.base[again.size - 1], 0xA5);
}

TEST(Memory, BlockResizesAlwaysSucceed) {
    EXPECT_EQ(pc::grow_memory().error, 0);
    EXPECT_EQ(pc::lend_memory(nullptr).error, 0);
    EXPECT_EQ(pc::take_memory_back().error, 0);
}

}  // namespace
