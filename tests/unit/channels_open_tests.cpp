// Opening channels: number checks, the Input and Append open sequences with the error
// for each DOS result, and where Append starts writing.
#include <string>
#include <vector>

#include "support/fake_files.h"
#include "unit/channels_support.h"

namespace {

using namespace channel_test;
using fake::Call;

const std::string display = "C:\\QD\\DISPLAY\\QDNOD1.CLR";
const std::string door_sys = "C:\\DOOR.SYS";

constexpr uint16_t device(uint16_t code) { return pc::device_error_flag | code; }
constexpr uint16_t disk_io(uint16_t code) {
    return pc::device_error_flag | pc::device_error_disk_io | code;
}

class OpenTest : public ChannelTest {};

// The opens and creates of a run, as "open r PATH" / "create PATH" with "-> error".
std::vector<std::string> open_sequence() {
    std::vector<std::string> seen;
    for (const fake::DosCall& call : fake::calls()) {
        std::string line;
        if (call.kind == Call::open) {
            const char* access[] = {"open r", "open w", "open rw"};
            line = access[int(call.access)];
        } else if (call.kind == Call::create) {
            line = "create";
        } else if (call.kind == Call::create_new) {
            line = "create new";
        } else if (call.kind == Call::close) {
            seen.push_back("close");
            continue;
        } else {
            continue;
        }
        if (call.error != 0) line += " -> " + std::to_string(call.error);
        seen.push_back(line);
    }
    return seen;
}

TEST_F(OpenTest, ChannelNumbers) {
    struct Case {
        const char* name;
        int16_t channel;
        std::string error;
    };
    const Case cases[] = {
        {"one", 1, ""},
        {"255", 255, ""},
        {"zero", 0, "Bad file name or number"},
        {"256", 256, "Bad file name or number"},
        {"negative", -1, "Bad file name or number"},
    };
    for (const Case& c : cases) {
        fresh_machine();
        fake::add_file(door_sys, "A\r\n");
        Outcome outcome =
            run_door([&] { open_channel("C:\\DOOR.SYS", c.channel, ChannelMode::input); });
        EXPECT_TRUE(ended_with(outcome, c.error)) << c.name;
        EXPECT_EQ(fake::calls_of(Call::open).size(), c.error.empty() ? 1u : 0u) << c.name;
        EXPECT_EQ(fake::open_handles(), 0) << c.name;
    }
}

TEST_F(OpenTest, InputOpenResults) {
    struct Case {
        const char* name;
        uint16_t dos_error;  // of the open; 0 = the file system decides
        uint16_t extended;
        uint16_t version;
        std::string error;
    };
    const Case cases[] = {
        {"opens", 0, 0, 0x0500, ""},
        {"file not found", pc::dos_file_not_found, 0, 0x0500, "File not found"},
        {"path not found", pc::dos_path_not_found, 0, 0x0500, "Path not found"},
        {"sharing violation", pc::dos_access_denied, 32, 0x0500, "Permission denied"},
        {"lock violation", pc::dos_access_denied, 33, 0x0500, "Permission denied"},
        {"access denied", pc::dos_access_denied, 5, 0x0500, "Path/File access error"},
        {"access denied on DOS 2", pc::dos_access_denied, 32, 0x020A, "Path/File access error"},
        {"no free handle", pc::dos_too_many_open_files, 0, 0x0500, "Too many files"},
        {"drive not ready", disk_io(2), 21, 0x0500, "Disk not ready"},
        {"unknown unit", device(1), 20, 0x0500, "Device unavailable"},
    };
    for (const Case& c : cases) {
        fresh_machine();
        fake::set_dos_version(c.version);
        fake::add_file(door_sys, "A\r\n");
        if (c.dos_error != 0) fake::fail_call(Call::open, c.dos_error, c.extended);
        Outcome outcome = run_door([] { open_channel("C:\\DOOR.SYS", 1, ChannelMode::input); });
        EXPECT_TRUE(ended_with(outcome, c.error)) << c.name;
        std::vector<std::string> expected = {"open r", "close"};  // closed by the end
        if (c.dos_error != 0) expected = {"open r -> " + std::to_string(c.dos_error)};
        EXPECT_EQ(open_sequence(), expected) << c.name;
    }
}

TEST_F(OpenTest, MissingFileOrDirectory) {
    fake::add_directory("C:\\QD\\DISPLAY");
    Outcome missing_file =
        run_door([] { open_channel("C:\\QD\\DISPLAY\\X", 1, ChannelMode::input); });
    EXPECT_TRUE(ended_with(missing_file, "File not found"));
    fresh_machine();
    Outcome missing_directory =
        run_door([] { open_channel("C:\\QD\\DISPLAY\\X", 1, ChannelMode::input); });
    EXPECT_TRUE(ended_with(missing_directory, "Path not found"));
    fresh_machine();
    Outcome append_missing_directory =
        run_door([] { open_channel("C:\\QD\\DISPLAY\\X", 2, ChannelMode::append); });
    EXPECT_TRUE(ended_with(append_missing_directory, "Path not found"));
    EXPECT_TRUE(fake::calls_of(Call::create).empty());
}

struct Failure {
    Call kind;
    uint16_t error, extended;
    int skip;
};

TEST_F(OpenTest, AppendOpenSequence) {
    struct Case {
        const char* name;
        bool file_there;
        std::vector<Failure> failures;
        uint16_t version;
        std::vector<std::string> sequence;  // opens, creates and closes, in order
        std::string error;
        bool file_left;  // the file exists afterwards
    };
    const Case cases[] = {
        {"existing file", true, {}, 0x0500, {"open rw", "close"}, "", true},
        {"missing file is created",
         false,
         {},
         0x0500,
         {"open rw -> 2", "create", "close"},
         "",
         true},
        {"path not found",
         false,
         {{Call::open, pc::dos_path_not_found, 0, 0}},
         0x0500,
         {"open rw -> 3"},
         "Path not found",
         false},
        {"no free handle",
         true,
         {{Call::open, pc::dos_too_many_open_files, 0, 0}},
         0x0500,
         {"open rw -> 4"},
         "Path/File access error",
         true},
        {"write-only would open",
         true,
         {{Call::open, pc::dos_access_denied, 5, 0}},
         0x0500,
         {"open rw -> 5", "open w", "close"},
         "Path/File access error",
         true},
        {"write-only retry refused, sharing",
         true,
         {{Call::open, pc::dos_access_denied, 32, 0}, {Call::open, pc::dos_access_denied, 32, 0}},
         0x0500,
         {"open rw -> 5", "open w -> 5"},
         "Permission denied",
         true},
        {"write-only retry refused, other",
         true,
         {{Call::open, pc::dos_access_denied, 5, 0}, {Call::open, pc::dos_access_denied, 5, 0}},
         0x0500,
         {"open rw -> 5", "open w -> 5"},
         "Path/File access error",
         true},
        {"write-only retry refused on DOS 2",
         true,
         {{Call::open, pc::dos_access_denied, 33, 0}, {Call::open, pc::dos_access_denied, 33, 0}},
         0x020A,
         {"open rw -> 5", "open w -> 5"},
         "Path/File access error",
         true},
        {"write-only retry, path not found",
         true,
         {{Call::open, pc::dos_access_denied, 5, 0}, {Call::open, pc::dos_path_not_found, 3, 0}},
         0x0500,
         {"open rw -> 5", "open w -> 3"},
         "Path not found",
         true},
        {"write-only retry, other failure",
         true,
         {{Call::open, pc::dos_access_denied, 5, 0},
          {Call::open, pc::dos_too_many_open_files, 4, 0}},
         0x0500,
         {"open rw -> 5", "open w -> 4"},
         "Path/File access error",
         true},
        {"create: cannot make directory entry",
         false,
         {{Call::create, pc::dos_access_denied, 82, 0}},
         0x0500,
         {"open rw -> 2", "create -> 5"},
         "Too many files",
         false},
        {"create: access denied on DOS 2",
         false,
         {{Call::create, pc::dos_access_denied, 5, 0}},
         0x020A,
         {"open rw -> 2", "create -> 5"},
         "Too many files",
         false},
        {"create: other access denied",
         false,
         {{Call::create, pc::dos_access_denied, 5, 0}},
         0x0500,
         {"open rw -> 2", "create -> 5"},
         "Path/File access error",
         false},
        {"create: other failure",
         false,
         {{Call::create, pc::dos_too_many_open_files, 4, 0}},
         0x0500,
         {"open rw -> 2", "create -> 4"},
         "Path/File access error",
         false},
        {"create: write-protected disk",
         false,
         {{Call::create, disk_io(0), 19, 0}},
         0x0500,
         {"open rw -> 2", "create -> " + std::to_string(disk_io(0))},
         "Permission denied",
         false},
        // The create's handle is the channel's: an open that would fail after it is
        // never made, whatever it would answer.
        {"no open after the create",
         false,
         {{Call::open, pc::dos_access_denied, 5, 1}, {Call::open, pc::dos_file_not_found, 2, 1}},
         0x0500,
         {"open rw -> 2", "create", "close"},
         "",
         true},
    };
    for (const Case& c : cases) {
        fresh_machine();
        fake::set_dos_version(c.version);
        fake::add_directory("C:\\QD\\DISPLAY");
        if (c.file_there) fake::add_file(display, "OLD\r\n");
        for (const Failure& f : c.failures) fake::fail_call(f.kind, f.error, f.extended, f.skip);
        Outcome outcome =
            run_door([] { open_channel("C:\\QD\\DISPLAY\\QDNOD1.CLR", 2, ChannelMode::append); });
        EXPECT_TRUE(ended_with(outcome, c.error)) << c.name;
        EXPECT_EQ(open_sequence(), c.sequence) << c.name;
        EXPECT_EQ(fake::file_exists(display), c.file_left) << c.name;
        EXPECT_EQ(fake::open_handles(), 0) << c.name;
        if (c.file_left && !c.file_there) {
            EXPECT_EQ(fake::file_bytes(display), "") << c.name;
            EXPECT_FALSE(fake::is_read_only(display)) << c.name;
        }
    }
}

TEST_F(OpenTest, AppendToReadOnlyFile) {
    fake::add_file(display, "OLD\r\n", /*read_only=*/true);
    Outcome outcome =
        run_door([] { open_channel("C:\\QD\\DISPLAY\\QDNOD1.CLR", 2, ChannelMode::append); });
    EXPECT_TRUE(ended_with(outcome, "Path/File access error"));
    EXPECT_EQ(open_sequence(), std::vector<std::string>({"open rw -> 5", "open w -> 5"}));
    EXPECT_EQ(fake::file_bytes(display), "OLD\r\n");
}

TEST_F(OpenTest, AppendToMissingFileHoldsExactlyThePrintedBytes) {
    fake::add_directory("C:\\QD\\DISPLAY");
    Outcome outcome = run_door([] {
        open_channel("C:\\QD\\DISPLAY\\QDNOD1.CLR", 2, ChannelMode::append);
        select_output(2);
        print_line("Tolva");
        close_all();
    });
    EXPECT_TRUE(ended_with(outcome, ""));
    EXPECT_EQ(fake::file_bytes(display), "Tolva\r\n");
}

TEST_F(OpenTest, AlreadyOpen) {
    struct Case {
        const char* name;
        std::string first_path, second_path;
        ChannelMode first_mode, second_mode;
        int16_t second_channel;
        std::string error;
    };
    const Case cases[] = {
        {"same number, other file", "C:\\A.TXT", "C:\\B.TXT", ChannelMode::input,
         ChannelMode::input, 1, "File already open"},
        {"same number, Append", "C:\\A.TXT", "C:\\B.TXT", ChannelMode::append, ChannelMode::append,
         1, "File already open"},
        {"second Append of one file", "C:\\A.TXT", "C:\\A.TXT", ChannelMode::append,
         ChannelMode::append, 2, "File already open"},
        {"second Append spelled otherwise", "C:\\A.TXT", "c:a.txt", ChannelMode::append,
         ChannelMode::append, 2, "File already open"},
        {"Append of a file open for Input", "C:\\A.TXT", "C:\\A.TXT", ChannelMode::input,
         ChannelMode::append, 2, "File already open"},
        {"Input twice", "C:\\A.TXT", "C:\\A.TXT", ChannelMode::input, ChannelMode::input, 2, ""},
        {"Input of a file open for Append", "C:\\A.TXT", "C:\\A.TXT", ChannelMode::append,
         ChannelMode::input, 2, ""},
        {"slash spelling is another path", "C:\\A.TXT", "C:/A.TXT", ChannelMode::append,
         ChannelMode::append, 2, ""},
    };
    for (const Case& c : cases) {
        fresh_machine();
        fake::add_file("C:\\A.TXT", "A\r\n");
        fake::add_file("C:\\B.TXT", "B\r\n");
        Outcome outcome = run_door([&] {
            open_channel(bytes_of(c.first_path), 1, c.first_mode);
            open_channel(bytes_of(c.second_path), c.second_channel, c.second_mode);
        });
        EXPECT_TRUE(ended_with(outcome, c.error)) << c.name;
        EXPECT_EQ(fake::calls_of(Call::open).size(), c.error.empty() ? 2u : 1u) << c.name;
        EXPECT_EQ(fake::open_handles(), 0) << c.name;
    }
}

// The open channel keeps its buffered text: the end writes it out.
TEST_F(OpenTest, AlreadyOpenLeavesTheChannelUntouched) {
    Outcome outcome = run_door([] {
        open_channel("C:\\A.TXT", 2, ChannelMode::append);
        select_output(2);
        print_line("kept");
        open_channel("C:\\B.TXT", 2, ChannelMode::append);
    });
    EXPECT_TRUE(ended_with(outcome, "File already open"));
    EXPECT_EQ(fake::file_bytes("C:\\A.TXT"), "kept\r\n");
    EXPECT_FALSE(fake::file_exists("C:\\B.TXT"));
}

TEST_F(OpenTest, NumbersAreFreeAgainAfterCloseAll) {
    Outcome outcome = run_door([] {
        open_channel("C:\\A.TXT", 1, ChannelMode::append);
        close_all();
        open_channel("C:\\A.TXT", 1, ChannelMode::append);
        select_output(1);
        print_line("again");
        close_all();
        close_all();
    });
    EXPECT_TRUE(ended_with(outcome, ""));
    EXPECT_EQ(fake::file_bytes("C:\\A.TXT"), "again\r\n");
}

// Sixteen channels at once; the seventeenth finds no record and fails as an open
// without a free DOS handle does.
TEST_F(OpenTest, TooManyChannels) {
    struct Case {
        const char* name;
        ChannelMode mode;
        std::string error;
    };
    const Case cases[] = {
        {"Input", ChannelMode::input, "Too many files"},
        {"Append", ChannelMode::append, "Path/File access error"},
    };
    for (const Case& c : cases) {
        fresh_machine();
        fake::set_handle_limit(40);
        std::vector<std::string> paths;
        for (int i = 1; i <= 17; ++i) paths.push_back("C:\\F" + std::to_string(i));
        fake::add_file(paths[16], "x\r\n");
        Outcome outcome = run_door([&] {
            for (int i = 1; i <= 16; ++i) {
                open_channel(bytes_of(paths[i - 1]), int16_t(i * 10), ChannelMode::append);
                select_output(int16_t(i * 10));
                print_line(bytes_of(paths[i - 1]));
            }
            open_channel(bytes_of(paths[16]), 255, c.mode);
        });
        EXPECT_TRUE(ended_with(outcome, c.error)) << c.name;
        EXPECT_EQ(fake::calls_of(Call::open).size(), 16u) << c.name;  // missing, then created
        for (int i = 1; i <= 16; ++i) {
            EXPECT_EQ(fake::file_bytes(paths[i - 1]), paths[i - 1] + "\r\n") << c.name;
        }
        EXPECT_EQ(fake::file_bytes(paths[16]), "x\r\n") << c.name;
        EXPECT_EQ(fake::open_handles(), 0) << c.name;
    }
}

// ---- Append positioning ------------------------------------------------------------------

TEST_F(OpenTest, AppendPositioning) {
    const std::string early_ctrl_z = "A\r\n\x1A" + std::string(200, 'b');
    const std::string run_of_ctrl_z = "A\r\n" + std::string(10, '\x1A');
    struct Case {
        const char* name;
        std::string old_bytes;
        std::string expected;            // after printing the line X
        std::vector<std::string> items;  // what a reader then gets before 62
    };
    const Case cases[] = {
        {"empty file", "", "X\r\n", {"X"}},
        {"ends in CR LF", "A\r\n", "A\r\nX\r\n", {"A", "X"}},
        {"ends in a Ctrl-Z", "A\r\n\x1A", "A\r\nX\r\n", {"A", "X"}},
        {"last line without CR LF", "echo off", "echo offX\r\n", {"echo offX"}},
        {"a run of Ctrl-Z longer than the text",
         run_of_ctrl_z,
         "A\r\nX\r\n" + std::string(7, '\x1A'),
         {"A", "X"}},
        {"Ctrl-Z more than 128 bytes before the end", early_ctrl_z, early_ctrl_z + "X\r\n", {"A"}},
        {"Ctrl-Z inside the last line, never shortened",
         "AB\x1A"
         "CDEFG\r\n",
         "ABX\r\nEFG\r\n",
         {"ABX", "EFG"}},
        {"only a Ctrl-Z", "\x1A", "X\r\n", {"X"}},
    };
    for (const Case& c : cases) {
        fresh_machine();
        fake::add_file("C:\\QDINIT.BAT", c.old_bytes);
        std::vector<std::string> items;
        Outcome outcome = run_door([&] {
            open_channel("QDINIT.BAT", 2, ChannelMode::append);
            select_output(2);
            print_line("X");
            close_all();
            open_channel("QDINIT.BAT", 1, ChannelMode::input);
            for (;;) {
                ByteString item;
                read_item(1, item);
                items.push_back(text_of(item));
            }
        });
        EXPECT_TRUE(ended_with(outcome, "Input past end of file")) << c.name;
        EXPECT_EQ(fake::file_bytes("C:\\QDINIT.BAT"), c.expected) << c.name;
        EXPECT_EQ(items, c.items) << c.name;
    }
}

// The search reads through the channel's buffer, at most the last 128 bytes.
TEST_F(OpenTest, AppendPositioningReadsOnlyTheLast128Bytes) {
    struct Case {
        const char* name;
        size_t size;
        bool ctrl_z_at_end;
        uint32_t search_from;
        std::vector<uint16_t> reads;  // bytes each DOS read returned
        uint32_t write_at;
    };
    const Case cases[] = {
        {"long file", 1000, false, 872, {128, 0}, 1000},
        {"long file ending in Ctrl-Z", 1000, true, 872, {128}, 999},
        {"exactly 128 bytes", 128, false, 0, {128, 0}, 128},
        {"shorter file", 40, false, 0, {40, 0}, 40},
    };
    for (const Case& c : cases) {
        fresh_machine();
        std::string old_bytes(c.size, 'a');
        if (c.ctrl_z_at_end) old_bytes.back() = '\x1A';
        fake::add_file(display, old_bytes);
        Outcome outcome =
            run_door([] { open_channel("C:\\QD\\DISPLAY\\QDNOD1.CLR", 2, ChannelMode::append); });
        EXPECT_TRUE(ended_with(outcome, "")) << c.name;
        std::vector<fake::DosCall> seeks = fake::calls_of(Call::seek);
        ASSERT_EQ(seeks.size(), 3u) << c.name;
        EXPECT_EQ(seeks[0].from, pc::SeekFrom::end) << c.name;
        EXPECT_EQ(seeks[0].offset, 0) << c.name;
        EXPECT_EQ(seeks[1].from, pc::SeekFrom::start) << c.name;
        EXPECT_EQ(uint32_t(seeks[1].offset), c.search_from) << c.name;
        EXPECT_EQ(seeks[2].from, pc::SeekFrom::start) << c.name;
        EXPECT_EQ(uint32_t(seeks[2].offset), c.write_at) << c.name;
        std::vector<uint16_t> reads;
        for (const fake::DosCall& read : fake::calls_of(Call::read)) {
            EXPECT_EQ(read.requested, 512) << c.name;
            reads.push_back(read.done);
        }
        EXPECT_EQ(reads, c.reads) << c.name;
        EXPECT_TRUE(fake::calls_of(Call::write).empty()) << c.name;
        EXPECT_EQ(fake::file_bytes(display), old_bytes) << c.name;
    }
}

TEST_F(OpenTest, AppendToEmptyFileNeitherReadsNorMoves) {
    fake::add_file(display, "");
    Outcome outcome =
        run_door([] { open_channel("C:\\QD\\DISPLAY\\QDNOD1.CLR", 2, ChannelMode::append); });
    EXPECT_TRUE(ended_with(outcome, ""));
    EXPECT_EQ(fake::calls_of(Call::seek).size(), 1u);
    EXPECT_TRUE(fake::calls_of(Call::read).empty());
}

// A failure while positioning closes the handle again and leaves no channel.
TEST_F(OpenTest, AppendPositioningFailures) {
    struct Case {
        const char* name;
        Failure failure;
        std::string error;
    };
    const Case cases[] = {
        {"seek to the end", {Call::seek, pc::dos_invalid_handle, 6, 0}, "Path/File access error"},
        {"seek back", {Call::seek, pc::dos_invalid_handle, 6, 1}, "Path/File access error"},
        {"seek to the write position",
         {Call::seek, pc::dos_invalid_handle, 6, 2},
         "Path/File access error"},
        {"read, lock violation", {Call::read, pc::dos_lock_violation, 33, 0}, "Permission denied"},
        {"read, bad media", {Call::read, disk_io(7), 26, 0}, "Disk-media error"},
    };
    for (const Case& c : cases) {
        fresh_machine();
        fake::add_file(display, "OLD\r\n");
        fake::fail_call(c.failure.kind, c.failure.error, c.failure.extended, c.failure.skip);
        Outcome outcome =
            run_door([] { open_channel("C:\\QD\\DISPLAY\\QDNOD1.CLR", 2, ChannelMode::append); });
        EXPECT_TRUE(ended_with(outcome, c.error)) << c.name;
        EXPECT_EQ(open_sequence(), std::vector<std::string>({"open rw", "close"})) << c.name;
        EXPECT_EQ(fake::open_handles(), 0) << c.name;
        EXPECT_EQ(fake::file_bytes(display), "OLD\r\n") << c.name;
    }
}

// After check_erased the Append open makes a new file only: a name that appeared in
// between (another user's file) gives 75 and keeps its bytes; nothing is opened by name.
TEST_F(OpenTest, AfterItsEraseCheckAppendMakesANewFileOnly) {
    struct Case {
        const char* name;
        bool directory;
        const char* planted;  // bytes of a file that appears after the check; nullptr: none
        bool read_only;
        std::string error;  // "" when the record is written
        std::vector<std::string> sequence;
    };
    const Case cases[] = {
        {"nothing appeared", true, nullptr, false, "", {"create new", "close"}},
        {"a file appeared",
         true,
         "planted\r\n",
         false,
         "Path/File access error",
         {"create new -> 80"}},
        {"a read-only file appeared",
         true,
         "planted\r\n",
         true,
         "Path/File access error",
         {"create new -> 80"}},
        {"no directory", false, nullptr, false, "Path not found", {"create new -> 3"}},
    };
    for (const Case& c : cases) {
        fresh_machine();
        if (c.directory) fake::add_directory("C:\\QD\\DISPLAY");
        Outcome outcome = run_door([&] {
            check_erased("C:\\QD\\DISPLAY\\QDNOD1.CLR");
            if (c.planted != nullptr) fake::add_file(display, c.planted, c.read_only);
            open_channel("C:\\QD\\DISPLAY\\QDNOD1.CLR", 2, ChannelMode::append);
            select_output(2);
            print_line("record");
            close_all();
        });
        if (c.error.empty()) {
            EXPECT_EQ(outcome.exit_code, 0) << c.name << outcome.output;
            EXPECT_EQ(fake::file_bytes(display), "record\r\n") << c.name;
        } else {
            EXPECT_TRUE(ended_with(outcome, c.error)) << c.name;
        }
        if (c.planted != nullptr) {
            EXPECT_EQ(fake::file_bytes(display), c.planted) << c.name;
        }
        EXPECT_EQ(open_sequence(), c.sequence) << c.name;
        EXPECT_EQ(fake::open_handles(), 0) << c.name;
    }
}

// A run that fails removes the files its Append opens made and gave no bytes; a file that
// was there before keeps what it held.
TEST_F(OpenTest, AFailedRunRemovesTheEmptyFilesItMade) {
    const std::string second = "C:\\QD\\DISPLAY\\QDNOD1.BBS";
    struct Case {
        const char* name;
        const char* first_held;  // the first file's bytes before the run; nullptr: none
        bool first_kept;
    };
    const Case cases[] = {
        {"made by the run", nullptr, false},
        {"there before", "OLD\r\n", true},
    };
    for (const Case& c : cases) {
        fresh_machine();
        fake::add_directory("C:\\QD\\DISPLAY");
        if (c.first_held != nullptr) fake::add_file(display, c.first_held);
        fake::fail_call(Call::create, pc::dos_access_denied, pc::dos_cannot_make);
        Outcome outcome = run_door([&] {
            open_channel("C:\\QD\\DISPLAY\\QDNOD1.CLR", 2, ChannelMode::append);
            open_channel("C:\\QD\\DISPLAY\\QDNOD1.BBS", 3, ChannelMode::append);
        });
        EXPECT_TRUE(ended_with(outcome, "Too many files")) << c.name;
        EXPECT_EQ(fake::file_exists(display), c.first_kept) << c.name;
        if (c.first_kept) {
            EXPECT_EQ(fake::file_bytes(display), c.first_held) << c.name;
        }
        EXPECT_FALSE(fake::file_exists(second)) << c.name;
        EXPECT_EQ(fake::open_handles(), 0) << c.name;
    }
}

}  // namespace
