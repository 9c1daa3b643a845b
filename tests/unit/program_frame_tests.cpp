// The program frame: error reports byte for byte, the end prompt, exit codes, start-up.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "services/program_frame.h"
#include "support/fake_system.h"

namespace {

// The address depends on where the program lies, so the tests match its form only: two groups of
// four hexadecimal digits in capitals with a colon between them.
const std::string location = "[0-9A-F]{4}:[0-9A-F]{4}";
// It starts with a line end of its own. After a report, which already ends its line, this gives an
// empty line; after *Break* it ends that line. It holds no character special to a regular
// expression, so it serves both as plain text and as part of a pattern.
const std::string prompt = "\r\nHit any key to return to system\r\n";

struct Outcome {
    int exit_code;
    std::string output;
};

// Runs body after the start-up of the frame and collects what the program wrote. If start_program
// ends the program, body is not called. body is a plain function pointer, so the lambdas passed
// here can't capture, and the tests hand them values through static variables.
Outcome run(const char (&module)[9], void (*body)()) {
    int code = fake::run_program([&] {
        start_program(module);
        body();
    });
    return {code, fake::standard_output()};
}

// The door run with a main routine that only ends the program; says whether it ran.
bool main_routine_runs(Outcome& result) {
    // Static so that the lambda without captures can set it, and cleared before each run because
    // it keeps its value between calls. It stays false when the start-up fails.
    static bool ran;
    ran = false;
    result = run("TOLVA   ", [] {
        ran = true;
        end_program();
    });
    return ran;
}

// The door on a fresh machine with its output redirected, raising code at once.
Outcome door_raising(RunTimeError code) {
    // The reset is part of the helper, so a loop over cases gets a fresh machine each time.
    // Redirecting the output keeps the end prompt away, and what is left to compare is the report
    // alone.
    fake::reset_machine();
    fake::redirect_output(true);
    // Carries the code to the lambda, which can't capture the parameter; it is assigned before
    // each run.
    static RunTimeError raised;
    raised = code;
    return run("TOLVA   ", [] { raise_error(raised); });
}

class ProgramFrameTest : public ::testing::Test {
protected:
    // This runs once for each test, not for each case in a loop, so tests with several cases reset
    // the machine again themselves.
    void SetUp() override { fake::reset_machine(); }
};

TEST_F(ProgramFrameTest, ReportsAnOrdinaryErrorWithModuleAndLocation) {
    struct Case {
        const char* name;
        RunTimeError error;
        std::string expected;  // a regular expression over the whole output
        int exit_code;         // the error's number; 255 for numbers beyond a byte
    };
    // TOLVA is padded to eight places, and with the blank before "at" that makes four blanks in
    // the report. The codes 255 and 256 stand on both sides of the limit: 255 is its own exit
    // code, 256 no longer fits in a byte and also ends with 255. Code 0x9400 loses the " in "
    // between the text and "module", and the far heap error has neither module nor address.
    const Case cases[] = {
        {"file not found in the door", RunTimeError::file_not_found,
         "\r\nFile not found in module TOLVA    at address " + location + "\r\n", 53},
        {"a code without an entry", static_cast<RunTimeError>(1),
         "\r\nUnprintable error in module TOLVA    at address " + location + "\r\n", 1},
        {"code 100", static_cast<RunTimeError>(100),
         "\r\nUnprintable error in module TOLVA    at address " + location + "\r\n", 100},
        {"code 255", static_cast<RunTimeError>(255),
         "\r\nUnprintable error in module TOLVA    at address " + location + "\r\n", 255},
        {"code 256", static_cast<RunTimeError>(256),
         "\r\nUnprintable error in module TOLVA    at address " + location + "\r\n", 255},
        {"an internal error", RunTimeError::string_space_corrupt,
         "\r\nString space corrupt in module TOLVA    at address " + location + "\r\n", 255},
        {"a report piece id has no in", static_cast<RunTimeError>(0x9400),
         "\r\nUnprintable errormodule TOLVA    at address " + location + "\r\n", 255},
        {"a start-up failure has no location", RunTimeError::far_heap_corrupt,
         "\r\nFar heap corrupt\r\n", 255},
    };
    for (const Case& c : cases) {
        Outcome result = door_raising(c.error);
        EXPECT_EQ(result.exit_code, c.exit_code) << c.name;
        // regex_match has to cover the whole output, so a prompt or any other text before or after
        // the report fails the case too.
        EXPECT_TRUE(std::regex_match(result.output, std::regex(c.expected)))
            << c.name << ": " << result.output;
    }
}

// Every code the services raise shows its own text from the catalogue.
TEST_F(ProgramFrameTest, EveryErrorShowsItsCatalogueText) {
    struct Case {
        RunTimeError error;
        const char* text;
    };
    const Case cases[] = {
        {RunTimeError::illegal_function_call, "Illegal function call"},
        {RunTimeError::out_of_memory, "Out of memory"},
        {RunTimeError::out_of_string_space, "Out of string space"},
        {RunTimeError::device_timeout, "Device timeout"},
        {RunTimeError::device_fault, "Device fault"},
        {RunTimeError::out_of_paper, "Out of paper"},
        {RunTimeError::bad_file_name_or_number, "Bad file name or number"},
        {RunTimeError::file_not_found, "File not found"},
        {RunTimeError::bad_file_mode, "Bad file mode"},
        {RunTimeError::file_already_open, "File already open"},
        {RunTimeError::device_io_error, "Device I/O error"},
        {RunTimeError::disk_full, "Disk full"},
        {RunTimeError::input_past_end_of_file, "Input past end of file"},
        {RunTimeError::bad_file_name, "Bad file name"},
        {RunTimeError::too_many_files, "Too many files"},
        {RunTimeError::device_unavailable, "Device unavailable"},
        {RunTimeError::permission_denied, "Permission denied"},
        {RunTimeError::disk_not_ready, "Disk not ready"},
        {RunTimeError::disk_media_error, "Disk-media error"},
        {RunTimeError::path_file_access_error, "Path/File access error"},
        {RunTimeError::path_not_found, "Path not found"},
        {RunTimeError::string_space_corrupt, "String space corrupt"},
        {RunTimeError::requires_dos_2_10, "Requires DOS 2.10 or later"},
        {RunTimeError::dos_memory_arena_error, "DOS memory-arena error"},
        {RunTimeError::far_heap_corrupt, "Far heap corrupt"},
    };
    for (const Case& c : cases) {
        Outcome result = door_raising(c.error);
        // Codes from 0x9800 on are reported without module and address, so their text is followed
        // directly by a line end. For file_not_found, number 53, the expected start is "File not
        // found in module"; for far_heap_corrupt it is "Far heap corrupt" and CR LF.
        bool located = static_cast<uint16_t>(c.error) < 0x9800;
        std::string expected = "\r\n" + std::string(c.text) + (located ? " in module" : "\r\n");
        // Only the beginning is compared, as far as expected reaches, which leaves out the address
        // that varies. If the output is shorter, substr returns what there is and the comparison
        // fails.
        EXPECT_EQ(result.output.substr(0, expected.size()), expected) << c.text;
    }
}

TEST_F(ProgramFrameTest, SetupModuleNameLeavesOneBlankBeforeAtAddress) {
    // Keeps the end prompt out of the output, which the pattern below must match as a whole.
    fake::redirect_output(true);
    Outcome result = run("TOLVACFG", [] { raise_error(RunTimeError::path_file_access_error); });
    EXPECT_TRUE(std::regex_match(
        result.output, std::regex("\r\nPath/File access error in module TOLVACFG at address " +
                                  location + "\r\n")))
        << result.output;
}

TEST_F(ProgramFrameTest, EndPromptOnlyAfterAFailureWithNeitherHandleRedirected) {
    struct Case {
        const char* name;
        bool input_redirected, output_redirected, fail;
        bool prompt;
    };
    // The prompt needs three things together: a failure, input from the console and output to the
    // console. Each of the last three cases takes away one of them.
    const Case cases[] = {
        {"failure on the console", false, false, true, true},
        {"failure, output redirected", false, true, true, false},
        {"failure, input redirected", true, false, true, false},
        {"normal end on the console", false, false, false, false},
    };
    for (const Case& c : cases) {
        fake::reset_machine();
        fake::redirect_input(c.input_redirected);
        fake::redirect_output(c.output_redirected);
        // Passes the case to the lambda, which can't capture c.
        static bool fail;
        fail = c.fail;
        Outcome result = run("TOLVA   ", [] {
            // raise_error doesn't come back, so end_program is reached only in the case without a
            // failure.
            if (fail) raise_error(RunTimeError::file_not_found);
            end_program();
        });
        EXPECT_EQ(result.exit_code, c.fail ? 53 : 0) << c.name;
        // Searched for rather than compared, because the report with its varying address stands
        // before the prompt.
        bool prompted = result.output.find(prompt) != std::string::npos;
        EXPECT_EQ(prompted, c.prompt) << c.name << ": " << result.output;
        // The wait for a key must go with the text: one wait when the prompt is shown, none
        // otherwise, or a redirected program would hang without saying why.
        EXPECT_EQ(fake::keys_waited_at_end(), c.prompt ? 1 : 0) << c.name;
        if (!c.fail) {
            EXPECT_EQ(result.output, "") << c.name;
        }
    }
}

TEST_F(ProgramFrameTest, ThePromptFollowsTheReport) {
    // Nothing is redirected on the fresh machine, so this run shows both parts, and the pattern
    // fixes their order with nothing between them.
    Outcome result = run("TOLVA   ", [] { raise_error(RunTimeError::file_not_found); });
    EXPECT_TRUE(std::regex_match(
        result.output, std::regex("\r\nFile not found in module TOLVA    at address " + location +
                                  "\r\n" + prompt)))
        << result.output;
}

TEST_F(ProgramFrameTest, BreakShowsItsTextAndThePrompt) {
    Outcome result = run("TOLVACFG", [] { stop_on_break(); });
    // A break counts as a stop on request, so the exit code is 0, although the prompt appears as
    // it does after an error.
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.output, "*Break*" + prompt);
    // Keys typed ahead are thrown away once, so that an earlier key can't answer the prompt.
    EXPECT_EQ(fake::type_ahead_flushes(), 1);
    // The break is still the current error after the program has ended.
    EXPECT_EQ(current_error(), RunTimeError::break_stop);
}

TEST_F(ProgramFrameTest, DosVersionChecks) {
    struct Case {
        const char* name;
        // The major number is in the high byte and the minor one in the low byte, both binary:
        // 0x0119 is 1 and 25, so DOS 1.25, and 0x020A is 2 and 10, so 2.10. That makes 2.00 fall
        // below the limit and 2.10 meet it exactly.
        uint16_t version;
        std::string output;
        bool main_routine_runs;
        int exit_code;  // DOS 1 has no exit code to give; 0 stands for none
    };
    const Case cases[] = {
        {"DOS 1.25 ends silently", 0x0119, "", false, 0},
        {"DOS 2.00 needs 2.10", 0x0200, "\r\nRequires DOS 2.10 or later\r\n", false, 255},
        {"DOS 2.10 runs", 0x020A, "", true, 0},
        {"DOS 5.00 runs", 0x0500, "", true, 0},
    };
    for (const Case& c : cases) {
        fake::reset_machine();
        fake::set_dos_version(c.version);
        Outcome result;
        bool ran = main_routine_runs(result);
        EXPECT_EQ(result.exit_code, c.exit_code) << c.name;
        EXPECT_EQ(result.output, c.output) << c.name;
        EXPECT_EQ(ran, c.main_routine_runs) << c.name;
        // Neither handle is redirected here, yet no key is awaited: a failure at start-up ends
        // without the prompt.
        EXPECT_EQ(fake::keys_waited_at_end(), 0) << c.name;
    }
}

// Growing the block at start: a damaged arena, and any other failure (not enough memory
// included) as the far heap error; a fatal failure shows its text only, with no prompt,
// and no statement runs.
TEST_F(ProgramFrameTest, MemoryFailureAtStart) {
    struct Case {
        const char* name;
        uint16_t dos_error;
        std::string output;
    };
    // Only DOS error 7 has a text of its own; 8 and 9 stand for the remaining failures and share
    // the far heap text.
    const Case cases[] = {
        {"arena trashed", 7, "\r\nDOS memory-arena error\r\n"},
        {"not enough memory", 8, "\r\nFar heap corrupt\r\n"},
        {"invalid block", 9, "\r\nFar heap corrupt\r\n"},
    };
    for (const Case& c : cases) {
        fake::reset_machine();
        // Must come after the reset and before the run, since the block is grown within
        // start_program.
        fake::set_grow_memory_result(c.dos_error);
        Outcome result;
        bool ran = main_routine_runs(result);
        EXPECT_EQ(result.exit_code, 255) << c.name;  // a start-up failure
        // Compared as a whole with the output left on the console, so a prompt after the text
        // would show up here.
        EXPECT_EQ(result.output, c.output) << c.name;
        EXPECT_FALSE(ran) << c.name;
        EXPECT_EQ(fake::keys_waited_at_end(), 0) << c.name;
    }
}

TEST_F(ProgramFrameTest, No87ValueIsShownFirst) {
    struct Case {
        const char* name;
        std::vector<std::string> environment;
        std::string output;
    };
    // Blanks after the equals sign are skipped, so "  Emulating" is shown as "Emulating" with a
    // line end. If nothing remains, not even the line end is written. The PATH entry in front
    // shows that the search goes on past other entries, and no87 that the name must match in
    // letter case.
    const Case cases[] = {
        {"value after blanks", {"PATH=C:\\", "NO87=  Emulating"}, "Emulating\r\n"},
        {"empty value", {"NO87="}, ""},
        {"blanks only", {"NO87=   "}, ""},
        {"lower case is another entry", {"no87=x"}, ""},
    };
    for (const Case& c : cases) {
        fake::reset_machine();
        fake::set_environment(c.environment);
        Outcome result = run("TOLVA   ", [] { end_program(); });
        EXPECT_EQ(result.output, c.output) << c.name;
    }
}

TEST_F(ProgramFrameTest, StartSwitchesCtrlCCheckingOffAndKeepsItsState) {
    for (bool on : {true, false}) {
        fake::reset_machine();
        pc::set_break_checking(on);
        Outcome result = run("TOLVA   ", [] {
            EXPECT_FALSE(fake::break_checking_now());
            end_program();
        });
        EXPECT_EQ(result.exit_code, 0) << on;
        EXPECT_EQ(fake::break_checking_now(), on) << "the setting found goes back at the end";
    }
}

TEST_F(ProgramFrameTest, EndGivesBackBreakCheckingAndHandlers) {
    Outcome result = run("TOLVA   ", [] {
        // These two checks run between start and end, while the program holds the machine: break
        // checking is off and its handlers are in place. The same two are checked the other way
        // round after the run.
        EXPECT_FALSE(fake::break_checking_now());
        EXPECT_TRUE(fake::handlers_taken());
        end_program();
    });
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_TRUE(fake::break_checking_now());
    EXPECT_FALSE(fake::handlers_taken());
}

}  // namespace
