// Print statements to channels and to the screen, the 512-byte blocks, closing, and
// what reaches the disk when writing fails.
#include <algorithm>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "services/command.h"
#include "services/console.h"
#include "services/keyboard.h"
#include "support/fake_files.h"
#include "support/fake_keys.h"
#include "unit/channels_support.h"

namespace {

using namespace channel_test;
using fake::Call;

// Both paths are written out again in open_both and must stay the same there: file_bytes and
// handle_of look files up by these strings.
const std::string clr = "C:\\QD\\DISPLAY\\QDNOD1.CLR";
const std::string bbs = "D:\\QDNOD1.BBS";

// Builds the code of a failing device for fail_call: the number with the device flag set. disk_io
// sets the disk flag as well, so device(9) and disk_io(9) are different errors.
constexpr uint16_t device(uint16_t code) { return pc::device_error_flag | code; }
constexpr uint16_t disk_io(uint16_t code) {
    return pc::device_error_flag | pc::device_error_disk_io | code;
}

// Channel 2 appends to the node display file on C, channel 3 to one on D; neither
// exists before.
class WriteTest : public ChannelTest {
protected:
    // The base version comes first because it resets the machine, and the directory and drive are
    // added to the new one. SetUp calls this through the virtual function, so tests without a
    // table get them too; without them open_both would have no place to create its files.
    void fresh_machine() override {
        ChannelTest::fresh_machine();
        fake::add_directory("C:\\QD\\DISPLAY");
        fake::add_drive('D');
    }

    // Static, so that the lambdas without captures can call it.
    static void open_both() {
        open_channel("C:\\QD\\DISPLAY\\QDNOD1.CLR", 2, ChannelMode::append);
        open_channel("D:\\QDNOD1.BBS", 3, ChannelMode::append);
    }
};

// Sizes as requested, so a short or failed write counts with its full size: a block of which 100
// bytes fit still gives 512.
std::vector<uint16_t> write_sizes(const std::vector<fake::DosCall>& calls) {
    std::vector<uint16_t> sizes;
    for (const fake::DosCall& call : calls) {
        // Handles 0 to 2 are the standard ones. Leaving them out keeps text sent to the redirected
        // screen from being taken for a file write.
        if (call.kind == Call::write && call.handle > 2) sizes.push_back(call.requested);
    }
    return sizes;
}

// The handle of each successful close, in order.
std::vector<uint16_t> closed_handles() {
    std::vector<uint16_t> handles;
    for (const fake::DosCall& call : fake::calls_of(Call::close)) handles.push_back(call.handle);
    return handles;
}

// The handle of the channel: its open's, or the create's when the file was missing.
uint16_t handle_of(const std::string& path) {
    // The first call that succeeded with exactly this path. For a missing file the failed open is
    // passed over by the error test, and the create that follows gives the handle.
    for (const fake::DosCall& call : fake::calls()) {
        bool opening = call.kind == Call::open || call.kind == Call::create;
        if (opening && call.path == path && call.error == 0) return call.handle;
    }
    // No file has been opened under this path. 0 is the handle of standard input, so it does not
    // match a channel's handle.
    return 0;
}

TEST_F(WriteTest, PrintStatements) {
    // Declared before the table because the "no line width" case refers to it both in its lambda
    // and in its expected text.
    const std::string long_line(2000, 'x');
    struct Case {
        const char* name;
        // A std::function and not a plain function pointer, since one of the cases captures
        // long_line.
        std::function<void()> statements;
        std::string expected;
    };
    const Case cases[] = {
        {"empty line",
         [] {
             select_output(2);
             print_line("");
         },
         "\r\n"},
        {"A, nothing, B",
         [] {
             select_output(2);
             print_text("A");
             print_text("");
             print_line("B");
         },
         "AB\r\n"},
        {"items with nothing between",
         [] {
             select_output(2);
             print_text("| ");
             print_text("12:00");
             print_text(" | ");
             print_line("JOHN DOE");
         },
         "| 12:00 | JOHN DOE\r\n"},
        {"CR, LF and Ctrl-Z unchanged",
         [] {
             select_output(2);
             // Control bytes pass through as data: the CR LF does not end the statement, so "z"
             // still goes to channel 2, and the Ctrl-Z does not end the file.
             print_text("\r\n\x1A");
             print_line("z");
         },
         "\r\n\x1Az\r\n"},
        {"two statements",
         [] {
             select_output(2);
             print_line("one");
             // Selected again because the print_line before it ended the first statement; without
             // this line "two" would go to the screen.
             select_output(2);
             print_line("two");
         },
         "one\r\ntwo\r\n"},
        {"no line width",
         [&] {
             select_output(2);
             // With CR LF this is 2002 bytes, so the line also crosses blocks: three of 512 while
             // printing and 466 at closing. No line break may appear at a block border.
             print_line(bytes_of(long_line));
         },
         long_line + "\r\n"},
        {"nothing printed", [] {}, ""},
    };
    for (const Case& c : cases) {
        fresh_machine();
        Outcome outcome = run_door([&] {
            open_both();
            c.statements();
            close_all();
        });
        EXPECT_TRUE(ended_with(outcome, "")) << c.name;
        EXPECT_EQ(fake::file_bytes(clr), c.expected) << c.name;
        // Opening alone creates the file, and closing a channel that has nothing waiting leaves it
        // empty.
        EXPECT_EQ(fake::file_bytes(bbs), "") << c.name;
    }
}

// A block goes to the file when a byte arrives for a full buffer; the rest at closing.
TEST_F(WriteTest, BlocksOf512) {
    struct Case {
        const char* name;
        size_t bytes;
        // Sizes of the file writes before close_all, and of those that close_all itself makes.
        std::vector<uint16_t> while_printing, at_close;
    };
    // Filling the buffer does not write it. With 1024 bytes the 513th sends out the first 512, and
    // the second 512 stay in the buffer until closing; a 1025th byte is needed to send those too.
    const Case cases[] = {
        {"one byte", 1, {}, {1}},
        {"a full buffer", 512, {}, {512}},
        {"a 513th byte", 513, {512}, {1}},
        {"two full buffers", 1024, {512}, {512}},
        {"a 1025th byte", 1025, {512, 512}, {1}},
        {"nothing", 0, {}, {}},
    };
    // The blocks must not depend on how the text is cut into calls, so each size is printed both
    // as single bytes and as one string.
    for (bool one_byte_at_a_time : {false, true}) {
        for (const Case& c : cases) {
            fresh_machine();
            std::string text;
            for (size_t i = 0; i < c.bytes; ++i) text += char('a' + i % 26);
            std::vector<uint16_t> while_printing;
            Outcome outcome = run_door([&] {
                open_both();
                select_output(2);
                if (one_byte_at_a_time) {
                    for (size_t i = 0; i < text.size(); ++i) {
                        // A view of one byte inside text, which outlives the call.
                        print_text(ByteView(reinterpret_cast<const uint8_t*>(&text[i]), 1));
                    }
                } else {
                    print_text(bytes_of(text));
                }
                while_printing = write_sizes(fake::calls());
                // The number of calls so far marks where the closing begins, so that the writes of
                // close_all can be told from those of the printing.
                size_t before_close = fake::calls().size();
                close_all();
                std::vector<fake::DosCall> closing(fake::calls().begin() + long(before_close),
                                                   fake::calls().end());
                // Checked inside the run because the list of closing calls is local to it.
                EXPECT_EQ(write_sizes(closing), c.at_close) << c.name;
            });
            EXPECT_TRUE(ended_with(outcome, "")) << c.name;
            EXPECT_EQ(while_printing, c.while_printing) << c.name << one_byte_at_a_time;
            // No print_line is used, so close_all meets an unfinished statement. It adds no CR LF,
            // and the file equals the text byte for byte.
            EXPECT_EQ(fake::file_bytes(clr), text) << c.name;
        }
    }
}

TEST_F(WriteTest, SelectOutputErrors) {
    for (const ChannelNumberCase& c : channel_number_cases) {
        fresh_machine();
        fake::add_file("C:\\DOOR.SYS", "A\r\n");
        Outcome outcome = run_door([&] {
            open_channel("C:\\DOOR.SYS", 1, ChannelMode::input);
            open_channel("C:\\QD\\DISPLAY\\QDNOD1.CLR", 2, ChannelMode::append);
            select_output(c.channel);
            print_line("x");
        });
        EXPECT_TRUE(ended_with(outcome, c.select_error)) << c.name;
        EXPECT_EQ(fake::file_bytes("C:\\DOOR.SYS"), "A\r\n") << c.name;
        EXPECT_EQ(fake::file_bytes(clr), c.select_error.empty() ? "x\r\n" : "") << c.name;
    }
}

// Standard output is redirected, so screen text arrives there as bytes.
TEST_F(WriteTest, WithoutSelectOutputItemsGoToTheScreen) {
    Outcome outcome = run_door([] {
        open_both();
        print_text("A");
        print_text("");
        print_line("B");
        close_all();
    });
    // Exit code and output are compared directly, because ended_with takes output after a normal
    // end for an unexpected report.
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_EQ(outcome.output, "AB\r\n");
    EXPECT_EQ(fake::file_bytes(clr), "");
    EXPECT_TRUE(write_sizes(fake::calls()).empty());
}

TEST_F(WriteTest, AfterPrintLineTheScreenIsTheTargetAgain) {
    Outcome outcome = run_door([] {
        open_both();
        select_output(2);
        print_text("to ");
        print_line("file");
        // The print_line before this one put its CR LF into the file and then gave up the channel,
        // so this text finds no selected channel.
        print_line("to screen");
        close_all();
    });
    EXPECT_EQ(outcome.output, "to screen\r\n");
    EXPECT_EQ(fake::file_bytes(clr), "to file\r\n");
}

// Every other statement ends the one that select_output began: the line after it goes
// to the screen, and the selected file gets nothing.
TEST_F(WriteTest, OtherStatementsClearTheTarget) {
    struct Case {
        const char* name;
        // A plain function pointer is enough here: none of these lambdas captures anything.
        void (*statement)();
        std::string screen;  // what the statement itself sends to the redirected screen
    };
    const Case cases[] = {
        {"open_channel", [] { open_channel("C:\\OTHER.TXT", 4, ChannelMode::append); }, ""},
        {"run_command", [] { run_command("ERASE C:\\X.*"); }, ""},
        {"set_color", [] { set_color(14, 0); }, ""},
        {"clear_screen", [] { clear_screen(); }, ""},
        {"read_keyboard_line",
         [] {
             ByteString name;
             // The key is queued before the read, which then finds Enter waiting. The prompt and
             // the answer are empty, so the CR LF is what reaches the screen.
             fake::press_text("\r");
             read_keyboard_line("", name);
         },
         "\r\n"},
    };
    for (const Case& c : cases) {
        fresh_machine();
        Outcome outcome = run_door([&] {
            open_both();
            select_output(2);
            c.statement();
            // Shows where the target now is: had the statement left channel 2 selected, this text
            // would be in the file and missing from the output.
            print_line("screen");
            close_all();
        });
        EXPECT_EQ(outcome.exit_code, 0) << c.name;
        EXPECT_EQ(outcome.output, c.screen + "screen\r\n") << c.name;
        EXPECT_EQ(fake::file_bytes(clr), "") << c.name;
    }
}

// read_item is a statement of its own too: after it, the selected channel's statement is over.
TEST_F(WriteTest, ReadItemEndsTheSelectedStatement) {
    fake::add_file("C:\\IN.TXT", "item\r\n");
    ByteString item;
    Outcome outcome = run_door([&] {
        open_both();
        open_channel("C:\\IN.TXT", 5, ChannelMode::input);
        select_output(2);
        read_item(5, item);
        // Printed without a new select_output, so the text shows whether channel 2 is still
        // selected after the read.
        print_line(item);
        close_all();
    });
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_EQ(outcome.output, "item\r\n");
    EXPECT_EQ(fake::file_bytes(clr), "");
}

// close_all clears the target of an unfinished statement.
TEST_F(WriteTest, CloseAllClearsTheTarget) {
    Outcome outcome = run_door([] {
        open_both();
        select_output(2);
        // This text has no line end and waits in the buffer. close_all writes it as it stands,
        // without finishing the line.
        print_text("unfinished");
        close_all();
        print_line("screen");
    });
    EXPECT_EQ(outcome.output, "screen\r\n");
    EXPECT_EQ(fake::file_bytes(clr), "unfinished");
}

TEST_F(WriteTest, CloseAllWithNothingOpen) {
    // Called twice, to show that close_all can be repeated and makes no DOS write or close when
    // there is nothing to close.
    Outcome outcome = run_door([] {
        close_all();
        close_all();
    });
    EXPECT_TRUE(ended_with(outcome, ""));
    EXPECT_TRUE(fake::calls_of(Call::write).empty());
    EXPECT_TRUE(fake::calls_of(Call::close).empty());
}

// Each channel: one write of its waiting bytes, then its close.
TEST_F(WriteTest, CloseAllWritesThenClosesEachChannel) {
    Outcome outcome = run_door([] {
        open_both();
        // Channel 3 is printed to first, yet channel 2 is written and closed first: the order of
        // closing does not follow the order of printing.
        select_output(3);
        print_line("three");
        select_output(2);
        print_line("two");
        close_all();
    });
    EXPECT_TRUE(ended_with(outcome, ""));
    std::vector<std::string> seen;
    for (const fake::DosCall& call : fake::calls()) {
        // Handles are not filtered here, so a write to standard output would show up in the list
        // as well.
        if (call.kind == Call::write) seen.push_back("write " + call.bytes);
        if (call.kind == Call::close) seen.push_back("close " + std::to_string(call.handle));
    }
    std::string two = std::to_string(handle_of(clr)), three = std::to_string(handle_of(bbs));
    EXPECT_EQ(seen, std::vector<std::string>(
                        {"write two\r\n", "close " + two, "write three\r\n", "close " + three}));
    EXPECT_EQ(fake::open_handles(), 0);
}

// Text waiting in a buffer reaches the disk at every end.
TEST_F(WriteTest, BufferedTextReachesTheDiskAtEveryEnd) {
    struct Case {
        const char* name;
        // Runs last in the program, with one line waiting in the buffer of each channel. In the
        // rows with an error it does not return, and the buffers are written by the end sequence.
        void (*ending)();
        std::string error;
    };
    const Case cases[] = {
        {"end_program without close_all", [] {}, ""},
        {"a failing read_item",
         [] {
             ByteString item;
             read_item(9, item);
         },
         "Bad file name or number"},
        {"a failing open", [] { open_channel("C:\\NO\\SUCH", 5, ChannelMode::input); },
         "Path not found"},
        {"a failing select_output", [] { select_output(0); }, "Bad file name or number"},
        {"in the middle of a statement",
         [] {
             // Selects channel 2 once more and stops before the line is finished, so the buffer
             // holds a whole line and the start of another.
             select_output(2);
             print_text("more ");
             raise_error(RunTimeError::illegal_function_call);
         },
         "Illegal function call"},
    };
    for (const Case& c : cases) {
        fresh_machine();
        Outcome outcome = run_door([&] {
            open_both();
            select_output(2);
            print_line("C text");
            select_output(3);
            print_line("D text");
            c.ending();
        });
        EXPECT_TRUE(ended_with(outcome, c.error)) << c.name;
        // The case is found by its name, so this text and the one in the table must be changed
        // together. It alone adds to the file on C, after "C text" and its CR LF.
        std::string more = std::string(c.name) == "in the middle of a statement" ? "more " : "";
        EXPECT_EQ(fake::file_bytes(clr), "C text\r\n" + more) << c.name;
        EXPECT_EQ(fake::file_bytes(bbs), "D text\r\n") << c.name;
        EXPECT_EQ(fake::open_handles(), 0) << c.name;
    }
}

// A short block write: the channel is closed at once, its waiting bytes lost, and the
// file its open made removed; the other channel is still written out by the end.
TEST_F(WriteTest, DiskFullWhilePrinting) {
    fake::set_free_space('C', 100);
    const std::string block(600, 'b');
    Outcome outcome = run_door([&] {
        open_both();
        select_output(3);
        print_line("D text");
        select_output(2);
        print_line(bytes_of(block));
        ADD_FAILURE() << "print_line returned";
    });
    EXPECT_TRUE(ended_with(outcome, "Disk full"));
    EXPECT_FALSE(fake::file_exists(clr)) << "the cut file the open made is removed";
    EXPECT_EQ(fake::file_bytes(bbs), "D text\r\n");
    uint16_t handle = handle_of(clr);
    std::vector<fake::DosCall> file_calls;
    for (const fake::DosCall& call : fake::calls()) {
        if ((call.kind == Call::write || call.kind == Call::close) && call.handle == handle) {
            file_calls.push_back(call);
        }
    }
    ASSERT_EQ(file_calls.size(), 2u);  // the short write, the close
    EXPECT_EQ(file_calls[0].kind, Call::write);
    EXPECT_EQ(file_calls[0].requested, 512);
    EXPECT_EQ(file_calls[0].done, 100);
    EXPECT_EQ(file_calls[1].kind, Call::close);
    EXPECT_EQ(fake::open_handles(), 0);
}

// Disk full while close_all writes out: that channel is closed and its cut file removed,
// the end sequence that follows the report closes the rest.
TEST_F(WriteTest, DiskFullWhileClosing) {
    struct Case {
        const char* name;
        bool call_close_all;  // else the end sequence does the closing
    };
    for (const Case& c : {Case{"in close_all", true}, Case{"in the end sequence", false}}) {
        fresh_machine();
        fake::set_free_space('C', 10);
        Outcome outcome = run_door([&] {
            open_both();
            select_output(2);
            print_line("twenty bytes of text");
            select_output(3);
            print_line("D text");
            if (c.call_close_all) close_all();
        });
        EXPECT_TRUE(ended_with(outcome, "Disk full")) << c.name;
        EXPECT_EQ(outcome.output.find("Disk full"), outcome.output.rfind("Disk full")) << c.name;
        EXPECT_FALSE(fake::file_exists(clr)) << c.name << ": the cut file is removed";
        EXPECT_EQ(fake::file_bytes(bbs), "D text\r\n") << c.name;
        std::vector<uint16_t> closes = closed_handles();
        EXPECT_EQ(std::count(closes.begin(), closes.end(), handle_of(clr)), 1) << c.name;
        EXPECT_EQ(std::count(closes.begin(), closes.end(), handle_of(bbs)), 1) << c.name;
        EXPECT_EQ(fake::open_handles(), 0) << c.name;
    }
}

// An error, then Disk full while its end sequence writes the channels out, on the
// console: both reports in order, then the end prompt once, after the last.
TEST_F(WriteTest, ASecondErrorInTheEndSequenceOnTheConsole) {
    fake::redirect_output(false);
    fake::set_free_space('C', 10);
    Outcome outcome = run_door([] {
        open_both();
        select_output(2);
        print_line("twenty bytes of text");
        select_output(3);
        print_line("D text");
        open_channel("C:\\MISSING.TXT", 4, ChannelMode::input);
    });
    EXPECT_EQ(outcome.exit_code, 61);  // the number of the last report, which ends the run
    const std::string location = "[0-9A-F]{4}:[0-9A-F]{4}";
    EXPECT_TRUE(std::regex_match(
        outcome.output, std::regex("\r\nFile not found in module TOLVA    at address " + location +
                                   "\r\n"
                                   "\r\nDisk full in module TOLVA    at address " +
                                   location +
                                   "\r\n"
                                   "\r\nHit any key to return to system\r\n")))
        << outcome.output;
    EXPECT_EQ(fake::keys_waited_at_end(), 1);
    EXPECT_FALSE(fake::file_exists(clr)) << "the cut file is removed";
    EXPECT_EQ(fake::file_bytes(bbs), "D text\r\n");
    EXPECT_EQ(fake::open_handles(), 0);
}

// A failed block write loses that block; the channel stays open until the end.
TEST_F(WriteTest, FailedBlockWrite) {
    // The failure strikes the first write, which is the block sent out when the 513th byte
    // arrives.
    fake::fail_call(Call::write, pc::dos_access_denied, 32);
    const std::string text(513, 'w');
    Outcome outcome = run_door([&] {
        open_both();
        select_output(2);
        print_text(bytes_of(text));
    });
    EXPECT_TRUE(ended_with(outcome, "Permission denied"));
    EXPECT_EQ(fake::file_bytes(clr), "");
    // There is no second write: neither the lost block nor the byte that came after it is written
    // by the end sequence.
    EXPECT_EQ(write_sizes(fake::calls()), std::vector<uint16_t>({512}));
    EXPECT_EQ(fake::open_handles(), 0);
}

TEST_F(WriteTest, FailedWriteOrCloseAtClosing) {
    struct Case {
        const char* name;
        Call kind;
        uint16_t dos_error, extended;
        std::string error;
    };
    // With the same return code, access denied, the extended code decides: 32 and 33 give
    // "Permission denied", 5 gives "Path/File access error". Device failures carry their flags in
    // the return code, and two of the rows are without the disk flag.
    const Case cases[] = {
        {"write: sharing violation", Call::write, pc::dos_access_denied, 32, "Permission denied"},
        {"write: access denied", Call::write, pc::dos_access_denied, 5, "Path/File access error"},
        {"write: write-protected", Call::write, disk_io(0), 19, "Permission denied"},
        {"write: not ready", Call::write, disk_io(2), 21, "Disk not ready"},
        {"write: unknown media", Call::write, disk_io(7), 26, "Disk-media error"},
        {"write: write fault", Call::write, disk_io(10), 29, "Device fault"},
        {"write: unknown unit", Call::write, device(1), 20, "Device unavailable"},
        {"write: out of paper", Call::write, device(9), 28, "Out of paper"},
        {"write: general failure", Call::write, disk_io(12), 31, "Device I/O error"},
        {"close: invalid handle", Call::close, pc::dos_invalid_handle, 6, "Path/File access error"},
        {"close: lock violation", Call::close, pc::dos_access_denied, 33, "Permission denied"},
    };
    for (const Case& c : cases) {
        fresh_machine();
        // One call fails, the first of its kind. Channel 2 is closed before channel 3, so the
        // failure falls on the file on C, and the text for D is written normally.
        fake::fail_call(c.kind, c.dos_error, c.extended);
        Outcome outcome = run_door([] {
            open_both();
            select_output(2);
            print_line("C text");
            select_output(3);
            print_line("D text");
            close_all();
        });
        EXPECT_TRUE(ended_with(outcome, c.error)) << c.name;
        // A channel writes its buffer before its close, so a failed close comes too late to lose
        // the text, while a failed write leaves the new file empty.
        EXPECT_EQ(fake::file_bytes(clr), c.kind == Call::close ? "C text\r\n" : "") << c.name;
        EXPECT_EQ(fake::file_bytes(bbs), "D text\r\n") << c.name;
        // Holds for the rows with a failing close too: no handle may be left open after the error.
        EXPECT_EQ(fake::open_handles(), 0) << c.name;
        std::vector<uint16_t> closes = closed_handles();
        EXPECT_EQ(std::count(closes.begin(), closes.end(), handle_of(clr)), 1) << c.name;
    }
}

}  // namespace
