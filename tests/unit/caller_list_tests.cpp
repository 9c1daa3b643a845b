// The callers' list on the scripted platform: which old display files give their data
// lines back, the list the door writes from them, and what a run finds after another
// run stopped at each step of the replacement.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/caller_list.h"
#include "door/display_files.h"
#include "door/door.h"
#include "e2e/door_files.h"
#include "support/display_files.h"
#include "unit/channels_support.h"

namespace {

using namespace channel_test;

const std::string clr = toolkit::on_drive_c(toolkit::display_clr);
const std::string bbs = toolkit::on_drive_c(toolkit::display_bbs);
const std::string side_clr = "C:\\QD\\DISPLAY\\QDNEW1.CLR";
const std::string side_bbs = "C:\\QD\\DISPLAY\\QDNEW1.BBS";

// A data line as the record writes it, without its CR LF.
std::string data_line(const std::string& name, const std::string& time = "12:00:00", int node = 1) {
    return "      " + time + "  NODE " + std::to_string(node) + ":" + name +
           "   From:Oslo   COM1:14400";
}

// The box around these data lines.
std::string box(const std::vector<std::string>& lines) {
    std::string text = e2e::box_top + "\r\n" + e2e::box_side + "\r\n";
    for (const std::string& line : lines) text += line + "\r\n";
    return text + e2e::box_side + "\r\n" + e2e::box_bottom + "\r\n";
}

std::vector<std::string> callers(const std::string& prefix, int count) {
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i) lines.push_back(data_line(prefix + std::to_string(i)));
    return lines;
}

struct ListCase {
    const char* name;
    std::string bytes;  // the display file; "<none>": no file
    int listed;
};

std::string without_last(const std::string& text, size_t count) {
    return text.substr(0, text.size() - count);
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

const ListCase list_cases[] = {
    {"no file", "<none>", 0},
    {"today's record", box({data_line("Ann Lee")}), 1},
    {"three callers", box(callers("Caller ", 3)), 3},
    {"ninety-nine callers", box(callers("C", 99)), 99},
    {"a hundred callers", box(callers("C", 100)), 0},
    {"a node of three digits", box({data_line("Ann", "23:59:59", 999)}), 1},
    {"a node of four digits", box({data_line("Ann", "23:59:59", 1000)}), 0},
    {"the box without data lines", box({}), 0},
    {"cut in the bottom line", without_last(box(callers("C", 3)), 10), 0},
    {"cut before the bottom line's CR LF", without_last(box(callers("C", 3)), 2), 0},
    {"cut after a data line",
     e2e::box_top + "\r\n" + e2e::box_side + "\r\n" + data_line("A") + "\r\n", 0},
    {"an empty file", "", 0},
    {"bytes after the box", box({data_line("Ann")}) + "x", 0},
    {"a second box after the first", box({data_line("A")}) + box({data_line("B")}), 0},
    {"a Ctrl-Z after the box", box({data_line("Ann")}) + "\x1A", 0},
    {"LF-only line ends", replaced(box({data_line("Ann")}), "\r\n", "\n"), 0},
    {"a data line edited to hold a code", box({data_line("Ann"), data_line("@HANGUP@")}), 0},
    {"a data line edited to hold a control byte", box({data_line("An\x1B[2Jn")}), 0},
    {"a tab in a data line", box({data_line("Ann\tLee")}), 1},
    {"a sysop's own line between the box lines", box({"    Welcome to my BBS!"}), 0},
    {"a data line without its node", box({"      12:00:00  Ann Lee"}), 0},
    {"a time that is no time", box({data_line("Ann", "12:0a:00")}), 0},
    {"another version's bottom line",
     replaced(box({data_line("Ann")}), "[ TOLVA v" TOLVA_VERSION " ]", "[ TOLVA v0.99 ]"), 0},
    {"a data line of 255 bytes", box({data_line(std::string(255 - data_line("").size(), 'N'))}), 1},
    {"a data line of 256 bytes", box({data_line(std::string(256 - data_line("").size(), 'N'))}), 0},
    {"a sysop's ANSI art", "\x1B[2J\x1B[1;33mLast callers\r\n\x1B[0m", 0},
};

void PrintTo(const ListCase& row, std::ostream* os) { *os << row.name; }

class ListedCallersTest : public ChannelTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(ListedCallersTest, CountsOnlyTheDoorsOwnForm) {
    const ListCase& row = GetParam();
    fake::add_directory(toolkit::on_drive_c(toolkit::display_directory));
    if (row.bytes != "<none>") fake::add_file(clr, row.bytes);
    int listed = -1;
    Outcome outcome = run_door([&] { listed = listed_callers(clr.c_str()); });
    EXPECT_TRUE(ended_with(outcome, ""));
    EXPECT_EQ(listed, row.listed);
    EXPECT_EQ(fake::open_handles(), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, ListedCallersTest, ::testing::ValuesIn(list_cases));

// The door's run of replace_display_files for a caller, with the interpreter's erase
// standing in as a child that removes the node's display files.
class ListRunTest : public ChannelTest {
protected:
    void fresh_machine() override {
        ChannelTest::fresh_machine();
        fake::add_directory(toolkit::on_drive_c(toolkit::display_directory));
        fake::set_child([] {
            pc::delete_file(clr.c_str());
            pc::delete_file(bbs.c_str());
        });
    }

    Outcome call(const std::string& name, int keep, uint16_t node = 1) {
        return run_door([&] {
            Caller caller{node, {}, {}, {}, {}};
            caller.port = bytes_of("COM1:");
            caller.speed = bytes_of("14400");
            caller.name = bytes_of(name);
            caller.town = bytes_of("Oslo");
            DoorOptions options;
            replace_display_files(caller, node_files(options), static_cast<int16_t>(keep));
        });
    }
};

TEST_F(ListRunTest, KeepOneWritesTodaysRecordOverAnyList) {
    fake::add_file(clr, box(callers("Old ", 3)));
    fake::add_file(bbs, box(callers("Old ", 3)));
    EXPECT_TRUE(ended_with(call("Ann Lee", 1), ""));
    EXPECT_EQ(fake::file_bytes(clr), box({data_line("Ann Lee")}));
    EXPECT_EQ(fake::file_bytes(bbs), fake::file_bytes(clr));
    EXPECT_FALSE(fake::file_exists(side_clr));
    EXPECT_FALSE(fake::file_exists(side_bbs));
}

TEST_F(ListRunTest, ListsTheNewestFirstUpToKeep) {
    struct Case {
        const char* name;
        int keep, calls;
    };
    const Case cases[] = {
        {"three kept over five calls", 3, 5},
        {"fewer callers than kept", 5, 2},
        {"ninety-nine kept over a hundred and one calls", 99, 101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_machine();
        for (int i = 1; i <= c.calls; ++i)
            ASSERT_TRUE(ended_with(call("Caller " + std::to_string(i), c.keep), ""));
        std::vector<std::string> expected;
        for (int i = c.calls; i >= 1 && int(expected.size()) < c.keep; --i)
            expected.push_back(data_line("Caller " + std::to_string(i)));
        EXPECT_EQ(fake::file_bytes(clr), box(expected));
        EXPECT_EQ(fake::file_bytes(bbs), box(expected));
        EXPECT_FALSE(fake::file_exists(side_clr));
        EXPECT_FALSE(fake::file_exists(side_bbs));
    }
}

// A data line is copied as it stands: a '?' that stood for a code stays a '?'.
TEST_F(ListRunTest, CopiesKeptLinesAsTheyStand) {
    std::string kept = data_line("?HANGUP? \xC5ke \x9B", "07:05:09", 12);
    fake::add_file(clr, box({kept}));
    EXPECT_TRUE(ended_with(call("Ann|07", 3), ""));
    EXPECT_EQ(fake::file_bytes(clr), box({data_line("Ann?07"), kept}));
}

TEST_F(ListRunTest, StartsAgainFromAFileNotInTheDoorsForm) {
    const std::string files[] = {
        "\x1B[2JMy own art\r\n",
        box({data_line("Ann"), "      edited by hand"}),
        without_last(box(callers("C", 3)), 30),
    };
    for (const std::string& old : files) {
        fresh_machine();
        fake::add_file(clr, old);
        fake::add_file(bbs, old);
        EXPECT_TRUE(ended_with(call("Bo", 5), ""));
        EXPECT_EQ(fake::file_bytes(clr), box({data_line("Bo")}));
        EXPECT_EQ(fake::file_bytes(bbs), box({data_line("Bo")}));
    }
}

// With the .CLR not in the door's form, the .BBS still gives the list.
TEST_F(ListRunTest, TakesTheListFromTheBbsFileWhenTheClrFileIsNotWhole) {
    fake::add_file(clr, without_last(box(callers("C", 2)), 5));
    fake::add_file(bbs, box(callers("C", 2)));
    EXPECT_TRUE(ended_with(call("New", 3), ""));
    EXPECT_EQ(fake::file_bytes(clr), box({data_line("New"), data_line("C1"), data_line("C2")}));
}

// What a run that stopped left, the list the next run (keep 4) writes from it, and the
// erases that run made (one of its own, one more when it finishes the stopped run's).
struct StoppedCase {
    const char* name;
    std::string clr, bbs, side_clr, side_bbs;  // "": no file
    std::vector<std::string> listed;           // the next run's kept callers after its own
    size_t erases;
};

const std::vector<std::string> old_list = {data_line("Old 1"), data_line("Old 2")};
const std::vector<std::string> new_list = {data_line("Killed"), data_line("Old 1"),
                                           data_line("Old 2")};
const std::string old_box = box(old_list);
const std::string new_box = box(new_list);

const StoppedCase stopped_cases[] = {
    {"stopped while writing the side .CLR", old_box, old_box, without_last(new_box, 77), "",
     old_list, 1},
    {"stopped after the side .CLR", old_box, old_box, new_box, "", old_list, 1},
    {"stopped while writing the side .BBS", old_box, old_box, new_box, without_last(new_box, 3),
     old_list, 1},
    {"stopped before the erase", old_box, old_box, new_box, new_box, new_list, 2},
    {"stopped after the erase took the .CLR", "", old_box, new_box, new_box, new_list, 2},
    {"stopped after the erase", "", "", new_box, new_box, new_list, 2},
    {"stopped between the renames", new_box, "", "", new_box, new_list, 1},
    {"a side .BBS from before a single record's run", old_box, old_box, "", new_box, old_list, 1},
};

void PrintTo(const StoppedCase& row, std::ostream* os) { *os << row.name; }

class StoppedRunTest : public ListRunTest, public ::testing::WithParamInterface<StoppedCase> {};

TEST_P(StoppedRunTest, NextRunKeepsEveryCallerTheStoppedRunFound) {
    const StoppedCase& row = GetParam();
    const std::pair<const std::string&, const std::string&> files[] = {
        {clr, row.clr}, {bbs, row.bbs}, {side_clr, row.side_clr}, {side_bbs, row.side_bbs}};
    for (const auto& [path, bytes] : files)
        if (!bytes.empty()) fake::add_file(path, bytes);
    EXPECT_TRUE(ended_with(call("Next", 4), ""));
    std::vector<std::string> expected = {data_line("Next")};
    for (const std::string& line : row.listed)
        if (expected.size() < 4) expected.push_back(line);
    EXPECT_EQ(fake::file_bytes(clr), box(expected));
    EXPECT_EQ(fake::file_bytes(bbs), box(expected));
    EXPECT_FALSE(fake::file_exists(side_clr));
    EXPECT_FALSE(fake::file_exists(side_bbs));
    EXPECT_EQ(fake::executions().size(), row.erases);
}

INSTANTIATE_TEST_SUITE_P(Steps, StoppedRunTest, ::testing::ValuesIn(stopped_cases));

// A side file that appears after the run found none is never appended to, and the display
// files stay as they were.
TEST_F(ListRunTest, NeverAppendsToASideFileThatAppeared) {
    fake::add_file(clr, old_box);
    fake::add_file(bbs, old_box);
    fake::fail_call(fake::Call::attributes, pc::dos_file_not_found);  // the probe of QDNEW1.CLR
    fake::fail_call(fake::Call::attributes, pc::dos_file_not_found);  // ... and of QDNEW1.BBS
    fake::add_file(side_bbs, "planted\r\n");
    Outcome outcome = call("Ann", 3);
    EXPECT_TRUE(ended_with(outcome, "Path/File access error"));
    EXPECT_EQ(fake::file_bytes(side_bbs), "planted\r\n");
    EXPECT_EQ(fake::file_bytes(clr), old_box);
    EXPECT_EQ(fake::file_bytes(bbs), old_box);
}

// A display file that the erase left is never replaced: the run ends with 75 and the new
// list waits under the side names for the next run.
TEST_F(ListRunTest, LeavesTheListBesideADisplayFileTheEraseLeft) {
    fake::add_file(clr, old_box, true);
    fake::add_file(bbs, old_box, true);
    fake::set_child([] {});
    EXPECT_TRUE(ended_with(call("Ann", 3), "Path/File access error"));
    EXPECT_EQ(fake::file_bytes(clr), old_box);
    EXPECT_EQ(fake::file_bytes(side_clr),
              box({data_line("Ann"), data_line("Old 1"), data_line("Old 2")}));
}

// A write that fails leaves the display files whole and no side file (the failed run
// removes what it made of them); the next run's list has every caller it found.
TEST_F(ListRunTest, AWriteErrorAtEachWriteLosesNoCaller) {
    for (int skip = 0; skip < 2; ++skip) {
        SCOPED_TRACE(skip);
        fresh_machine();
        fake::add_file(clr, old_box);
        fake::add_file(bbs, old_box);
        fake::fail_call(fake::Call::write, pc::device_error_flag | 0x0A, 0, skip);
        Outcome failed = call("Failed", 3);
        EXPECT_NE(failed.exit_code, 0);
        EXPECT_EQ(fake::file_bytes(clr), old_box);
        EXPECT_EQ(fake::file_bytes(bbs), old_box);
        EXPECT_FALSE(fake::file_exists(side_clr));
        EXPECT_FALSE(fake::file_exists(side_bbs));
        EXPECT_EQ(call("Next", 3).exit_code, 0);  // standard output still holds the report
        EXPECT_EQ(fake::file_bytes(clr),
                  box({data_line("Next"), data_line("Old 1"), data_line("Old 2")}));
        EXPECT_FALSE(fake::file_exists(side_clr));
        EXPECT_FALSE(fake::file_exists(side_bbs));
    }
}

}  // namespace
