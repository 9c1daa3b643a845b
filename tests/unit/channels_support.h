// Helpers of the channel tests: a door run on the scripted platform and text conversions.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "services/byte_string.h"
#include "services/channels.h"
#include "services/messages.h"
#include "services/program_frame.h"
#include "support/bytes.h"
#include "support/fake_files.h"
#include "support/fake_system.h"

namespace channel_test {

struct Outcome {
    int exit_code;
    std::string output;  // standard output: the error report, if any
};

// The body runs as the door's main routine, ended by end_program unless it fails.
inline Outcome run_door(const std::function<void()>& body) {
    int code = fake::run_program([&] {
        start_program("TOLVA   ");
        body();
        end_program();
    });
    return {code, fake::standard_output()};
}

// The toolkit's conversions: bytes_of(text), a constant over text's bytes; text_of(value).
using toolkit::bytes_of;
using toolkit::text_of;

// The number of a run-time error by its text in the message catalogue; -1 for another.
inline int error_number(const std::string& error) {
    for (int number = 1; number <= 255; ++number) {
        const ByteString& text = find_message(message_id(static_cast<RunTimeError>(number)));
        if (!text.empty() && text_of(text) == error) return number;
    }
    return -1;
}

// The error text that ended the run, "" after a normal end; the exit code is the
// error's number (0 after a normal end).
inline ::testing::AssertionResult ended_with(const Outcome& outcome, const std::string& error) {
    int expected_code = error.empty() ? 0 : error_number(error);
    if (outcome.exit_code != expected_code) {
        return ::testing::AssertionFailure()
               << "exit code " << outcome.exit_code << ", expected " << expected_code;
    }
    if (error.empty()) {
        if (outcome.output.empty()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "unexpected report: " << outcome.output;
    }
    if (outcome.output.find("\r\n" + error + " in module") != std::string::npos) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "expected " << error << ", got: " << outcome.output;
}

// The channel numbers that read_item and select_output are given, with channel 1 open for
// Input and channel 2 for Append: the error each ends with ("" none).
struct ChannelNumberCase {
    const char* name;
    int16_t channel;
    std::string read_error;    // read_item
    std::string select_error;  // select_output
};
inline const ChannelNumberCase channel_number_cases[] = {
    {"channel 0", 0, "Bad file name or number", "Bad file name or number"},
    {"channel 256", 256, "Bad file name or number", "Bad file name or number"},
    {"a number not open", 3, "Bad file name or number", "Bad file name or number"},
    {"the Input channel", 1, "", "Bad file mode"},
    {"an Append channel", 2, "Input past end of file", ""},
};

// Every test, and every case of a table, starts on a fresh machine whose standard output
// is redirected, so that the report is all that standard output shows.
class ChannelTest : public ::testing::Test {
protected:
    void SetUp() override { fresh_machine(); }
    // The machine each case starts on; a fixture adds its own drives and directories.
    virtual void fresh_machine() {
        fake::reset_machine();
        fake::redirect_output(true);
    }

    // Reads items from C:\DOOR.SYS, a file of these bytes, until read_item fails; the
    // items and the outcome.
    Outcome read_all(const std::string& bytes, std::vector<std::string>& items) {
        fake::add_file("C:\\DOOR.SYS", bytes);
        items.clear();
        return run_door([&] {
            open_channel("C:DOOR.SYS", 1, ChannelMode::input);
            for (;;) {
                ByteString item;
                read_item(1, item);
                items.push_back(text_of(item));
            }
        });
    }
};

}  // namespace channel_test
