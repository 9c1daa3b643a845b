// Command interpreter launch: the tail, COMSPEC, the hand-over around the child, errors.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "services/channels.h"
#include "services/command.h"
#include "services/program_frame.h"
#include "support/bytes.h"
#include "support/fake_files.h"
#include "support/fake_system.h"

namespace {

// Runs one command inside a whole program and returns that program's exit code. An error raised in
// run_command ends the run, so the code is then the error's number and end_program is not reached.
// It does not reset the machine: settings such as the environment or a planned failure must be
// made before the call.
int run_command_program(const std::string& text) {
    // With output redirected, error reports land in fake::standard_output(), where the tests
    // search for their text.
    fake::redirect_output(true);
    return fake::run_program([&] {
        start_program("TOLVA   ");
        run_command(toolkit::bytes_of(text));
        end_program();
    });
}

class CommandTest : public ::testing::Test {
protected:
    void SetUp() override { fake::reset_machine(); }
};

// The tail: its count byte (the bytes after it, CR not counted), "/C ", the text, CR.
TEST_F(CommandTest, BuildsTheCommandTail) {
    // Each row pairs a command text with the exact bytes expected in the child's tail, the count
    // byte included.
    struct Case {
        const char* name;
        std::string text;
        std::string tail;
    };
    // "ERASE sysop.dat" has 15 bytes, and "/C " adds 3, so the count is 18, or 0x12. The longest
    // command gives 124 + 3 = 127, or 0x7F. The hex escapes end at the slash, which is no hex
    // digit. The empty tail needs its explicit length of 2, because a plain literal would stop at
    // the zero byte.
    const Case cases[] = {
        {"the door's erase", "ERASE C:\\QD\\DISPLAY\\QDNOD1.*",
         "\x1F/C ERASE C:\\QD\\DISPLAY\\QDNOD1.*\r"},
        {"a short command", "ERASE sysop.dat", "\x12/C ERASE sysop.dat\r"},
        {"no command: the empty tail", "", std::string("\x00\r", 2)},
        {"124 bytes, the longest", std::string(124, 'x'), "\x7F/C " + std::string(124, 'x') + "\r"},
    };
    for (const Case& c : cases) {
        // The recorded launches must start from none for each row, or the size check below would
        // count those of earlier rows.
        fake::reset_machine();
        EXPECT_EQ(run_command_program(c.text), 0) << c.name;
        // ASSERT rather than EXPECT, because the next line indexes the first launch.
        ASSERT_EQ(fake::executions().size(), 1u) << c.name;
        EXPECT_EQ(fake::executions()[0].tail, c.tail) << c.name;
        EXPECT_EQ(fake::standard_output(), "") << c.name;
    }
}

// One byte beyond the longest accepted command: 125 + 3 gives 128, where the 124-byte row above
// stops at 127. The empty launch list shows that the length is checked before the child is
// started.
TEST_F(CommandTest, A125ByteCommandRaises5BeforeAnythingStarts) {
    EXPECT_EQ(run_command_program(std::string(125, 'x')), 5);
    EXPECT_TRUE(fake::executions().empty());
    EXPECT_NE(fake::standard_output().find("Illegal function call"), std::string::npos);
}

TEST_F(CommandTest, FindsTheInterpreterInTheEnvironment) {
    struct Case {
        const char* name;
        std::vector<std::string> environment;
        std::string program;
    };
    // The match is on the exact upper-case name up to the equals sign, so COMSPECS does not count.
    // The scan passes over other entries, as the PATH in front of COMSPEC shows, and stops at the
    // first match. Without a match the fallback is COMMAND.COM in the root of the current drive.
    const Case cases[] = {
        {"no COMSPEC", {"PATH=C:\\DOS"}, "\\COMMAND.COM"},
        {"COMSPEC entry", {"PATH=C:\\DOS", "COMSPEC=C:\\DOS\\COMMAND.COM"}, "C:\\DOS\\COMMAND.COM"},
        {"lower case is not it", {"comspec=C:\\X.COM"}, "\\COMMAND.COM"},
        {"mixed case is not it", {"ComSpec=C:\\X.COM"}, "\\COMMAND.COM"},
        {"the first entry wins", {"COMSPEC=A:\\ONE.COM", "COMSPEC=B:\\TWO.COM"}, "A:\\ONE.COM"},
        {"a longer name is not it", {"COMSPECS=A:\\X.COM"}, "\\COMMAND.COM"},
        {"empty environment", {}, "\\COMMAND.COM"},
    };
    for (const Case& c : cases) {
        fake::reset_machine();
        fake::set_environment(c.environment);
        // The exit code is ignored here; what matters is the program path recorded at the launch.
        run_command_program("ERASE X");
        ASSERT_EQ(fake::executions().size(), 1u) << c.name;
        EXPECT_EQ(fake::executions()[0].program, c.program) << c.name;
    }
}

// Follows the hand-over through one run: start_program takes the handlers and switches Ctrl-C
// checking off, run_command gives both back for the child and takes them again, and the end of the
// program leaves checking on. The expectations inside the lambda look at the moments before and
// after the child.
TEST_F(CommandTest, TheChildRunsWithTheSystemsHandlersAndCtrlCChecking) {
    EXPECT_EQ(fake::run_program([] {
                  start_program("TOLVA   ");
                  EXPECT_FALSE(fake::break_checking_now());
                  run_command("ERASE X");
                  EXPECT_FALSE(fake::break_checking_now());
                  EXPECT_TRUE(fake::handlers_taken());
                  end_program();
              }),
              0);
    ASSERT_EQ(fake::executions().size(), 1u);
    // The launch record holds the state at the moment the child was started, which can't be
    // observed from the program itself.
    EXPECT_TRUE(fake::executions()[0].break_checking);
    EXPECT_FALSE(fake::executions()[0].handlers_taken);
    EXPECT_TRUE(fake::break_checking_now());
}

TEST_F(CommandTest, StartFailuresAreRaisedAfterTheTakeBack) {
    struct Case {
        const char* name;
        uint16_t dos_error;
        const char* text;
        int exit_code;
    };
    // DOS error 8 has its own run-time error, number 7; the other four codes are all reported as
    // error 5. The exit code is the run-time error's number, not the DOS code: 11 still ends the
    // run with 5.
    const Case cases[] = {
        {"file not found", 2, "Illegal function call", 5},
        {"path not found", 3, "Illegal function call", 5},
        {"access denied", 5, "Illegal function call", 5},
        {"bad format", 11, "Illegal function call", 5},
        {"not enough memory", 8, "Out of memory", 7},
    };
    for (const Case& c : cases) {
        fake::reset_machine();
        fake::set_execute_result(c.dos_error);
        EXPECT_EQ(run_command_program("ERASE X"), c.exit_code) << c.name;
        EXPECT_NE(fake::standard_output().find(c.text), std::string::npos)
            << c.name << ": " << fake::standard_output();
        // Even a launch that failed must end with the handlers and Ctrl-C checking back in the
        // system's hands.
        EXPECT_FALSE(fake::handlers_taken()) << c.name;  // given back by the end
        EXPECT_TRUE(fake::break_checking_now()) << c.name;
    }
}

// Open channels stay open around the child, which inherits their handles; buffered text
// is not written out first, and both channels go on afterwards where they were.
TEST_F(CommandTest, OpenChannelsStayOpenAcrossTheChild) {
    fake::redirect_output(true);
    fake::add_file("C:\\DOOR.SYS", "first\r\nsecond\r\n");
    // These starting values can't pass the checks below, so a child callback that never ran would
    // be noticed.
    std::string file_during_child = "child not run";
    int handles_during_child = -1;
    size_t writes_before_child = 0;
    // The callback stands in for the child and runs in the middle of run_command, so it sees the
    // files and handles as a real child would find them.
    fake::set_child([&] {
        file_during_child = fake::file_bytes("C:\\OUT.TXT");
        handles_during_child = fake::open_handles();
        writes_before_child = fake::calls_of(fake::Call::write).size();
    });
    std::string first, second;
    int code = fake::run_program([&] {
        start_program("TOLVA   ");
        {
            // The inner block ends the life of item before end_program is called.
            ByteString item;
            open_channel("C:\\OUT.TXT", 1, ChannelMode::append);
            open_channel("C:\\DOOR.SYS", 2, ChannelMode::input);
            select_output(1);
            print_line("before");
            read_item(2, item);
            first = toolkit::text_of(item);
            run_command("ERASE C:\\X.*");
            // Output is selected again, so the test does not depend on the selection lasting
            // through run_command.
            select_output(1);
            print_line("after");
            read_item(2, item);
            second = toolkit::text_of(item);
        }
        end_program();
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(fake::standard_output(), "");
    EXPECT_EQ(file_during_child, "") << "buffered text is not written before the child";
    EXPECT_EQ(writes_before_child, 0u);
    EXPECT_EQ(handles_during_child, 2) << "both channels' handles open for the child";
    EXPECT_EQ(first, "first");
    EXPECT_EQ(second, "second");
    // Both lines in order, with none lost or doubled: the text buffered before the child was kept
    // and written later.
    EXPECT_EQ(fake::file_bytes("C:\\OUT.TXT"), "before\r\nafter\r\n");
    // The program never closes its channels itself; their handles are released by the time the run
    // is over.
    EXPECT_EQ(fake::open_handles(), 0);
}

// Before the child the string space is compacted and only the memory above its values is
// lent; afterwards all of it is there again and the values are as they were.
TEST_F(CommandTest, LendsOnlyTheMemoryAboveTheValuesInUse) {
    static uint8_t bytes[5000];
    // A repeating alphabet makes a misplaced copy visible: data shifted by anything but a multiple
    // of 26 bytes no longer compares equal.
    for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<uint8_t>('a' + i % 26);
    // Declared outside the program so that the values can still be compared after the run.
    ByteString first, gap, last, big;
    fake::redirect_output(true);
    int code = fake::run_program([&] {
        start_program("TOLVA   ");
        first.append(bytes, 100);
        gap.append(bytes, 5000);
        last.append(bytes, 200);
        // Releasing the middle value leaves a hole of 5000 bytes between first and last. Unless
        // the values are moved together, last would still end near 5300 and the memory below it
        // could not be lent.
        gap = ByteString();
        run_command(toolkit::bytes_of("ERASE X"));
        // Needs 20000 bytes on top of the values kept, which works only if the lent memory has
        // come back.
        for (int i = 0; i < 4; ++i) big.append(bytes, 5000);
        end_program();
    });
    EXPECT_EQ(code, 0) << fake::standard_output();
    ASSERT_EQ(fake::lent_above().size(), 1u);
    // The two values still in use take 100 + 200 = 300 bytes, so the lent memory may not begin
    // below that.
    EXPECT_GE(fake::lent_above()[0], 300) << "the values' bytes are kept";
    EXPECT_LT(fake::lent_above()[0], 5000) << "the released value's room is lent too";
    ASSERT_EQ(first.length(), 100);
    ASSERT_EQ(last.length(), 200);
    EXPECT_EQ(std::memcmp(first.bytes(), bytes, 100), 0);
    EXPECT_EQ(std::memcmp(last.bytes(), bytes, 200), 0);
    EXPECT_EQ(big.length(), 20000) << "after the child the whole string space is there";
}

TEST_F(CommandTest, MemoryFailuresAroundTheChild) {
    struct Case {
        const char* name;
        uint16_t lend_error, take_back_error;
        const char* text;
        size_t executions;
        int exit_code;  // the error's number; 255 for the memory failures without one
    };
    // The same DOS code is treated differently on the two sides of the child: 8 while lending is
    // reported as a corrupt heap with 255, but 8 while taking back is an ordinary "Out of memory"
    // with 7. Code 7 means the damaged arena on both sides.
    const Case cases[] = {
        {"arena damaged before", 7, 0, "\r\nDOS memory-arena error\r\n", 0, 255},
        {"other failure before", 9, 0, "\r\nFar heap corrupt\r\n", 0, 255},
        {"not enough memory before", 8, 0, "\r\nFar heap corrupt\r\n", 0, 255},
        {"cannot grow back", 0, 8, "Out of memory", 1, 7},
        {"arena damaged after", 0, 7, "\r\nDOS memory-arena error\r\n", 1, 255},
        {"other failure after", 0, 9, "\r\nFar heap corrupt\r\n", 1, 255},
    };
    for (const Case& c : cases) {
        fake::reset_machine();
        // Zero means that the step succeeds. The first value applies before the child, the second
        // after it.
        fake::set_memory_results(c.lend_error, c.take_back_error);
        EXPECT_EQ(run_command_program("ERASE X"), c.exit_code) << c.name;
        EXPECT_NE(fake::standard_output().find(c.text), std::string::npos)
            << c.name << ": " << fake::standard_output();
        // Tells the two sides apart: a failure to lend must prevent the launch, while a failure to
        // take back comes after one launch.
        EXPECT_EQ(fake::executions().size(), c.executions) << c.name;
    }
}

// The check after the erase: a file still there ends the run with 75; a file or
// directory that is gone lets it go on.
TEST_F(CommandTest, CheckErasedGives75ForAFileStillThere) {
    struct Case {
        const char* name;
        bool directory, file, read_only;
        int exit_code;
    };
    // A missing directory counts as erased here and raises nothing.
    const Case cases[] = {
        {"erased", true, false, false, 0},
        {"still there", true, true, false, 75},
        {"still there, read-only", true, true, true, 75},
        {"no directory: the open tells", false, false, false, 0},
    };
    for (const Case& c : cases) {
        fake::reset_machine();
        if (c.directory) fake::add_directory("C:\\QD\\DISPLAY");
        if (c.file) fake::add_file("C:\\QD\\DISPLAY\\QDNOD1.CLR", "old\r\n", c.read_only);
        fake::redirect_output(true);
        int code = fake::run_program([] {
            start_program("TOLVA   ");
            check_erased("C:\\QD\\DISPLAY\\QDNOD1.CLR");
            end_program();
        });
        EXPECT_EQ(code, c.exit_code) << c.name;
        bool reported = fake::standard_output().find("Path/File access error") != std::string::npos;
        // The report must appear exactly when the exit code is 75, so a silent failure is caught
        // as well as a needless message.
        EXPECT_EQ(reported, c.exit_code == 75) << c.name;
        if (c.file) {
            // The check may look at the file but must leave its contents alone, whether read-only
            // or not.
            EXPECT_EQ(fake::file_bytes("C:\\QD\\DISPLAY\\QDNOD1.CLR"), "old\r\n") << c.name;
        }
    }
}

}  // namespace
