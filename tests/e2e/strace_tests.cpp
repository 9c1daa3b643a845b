// The file and terminal calls that the built programs make, as strace records them:
// reads of at most 512 bytes, one write per full 512-byte block and one for the rest at
// closing, append positioning that reads at most the last 128 bytes, and screen output
// sent to the terminal in batches rather than a write per cell.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/door_files.h"
#include "e2e/drive.h"
#include "e2e/strace_run.h"
#include "e2e/tmux_pane.h"

namespace {

using e2e::bbs;
using e2e::clr;
using e2e::node;
using e2e::prompt;
using e2e::strace_path;
using e2e::untraced_leak_checks;

// One system call of the traced program itself (not of its children).
struct Call {
    std::string name;
    int fd = -1;         // read, write, lseek, close: the descriptor; openat: the result
    std::string path;    // openat
    long argument = 0;   // read, write: bytes asked for; lseek: the offset
    std::string whence;  // lseek
    long result = 0;
};

// The calls of the first process in an strace -f log, in order, with each descriptor's
// path carried along from its openat.
std::vector<Call> calls_of_program(const std::string& log) {
    std::vector<Call> calls;
    std::istringstream in(log);
    std::string line;
    std::string program_pid;
    // A file is opened in the directory that its lookup walked to: by its name alone.
    std::regex open_re(R"re(^(\d+)\s+openat\((?:AT_FDCWD|\d+), "([^"]*)", [^)]*\)\s+= (-?\d+))re");
    std::regex io_re(R"re(^(\d+)\s+(read|write)\((\d+), .*, (\d+)\)\s+= (-?\d+))re");
    std::regex seek_re(R"re(^(\d+)\s+lseek\((\d+), (-?\d+), (SEEK_\w+)\)\s+= (-?\d+))re");
    std::regex close_re(R"re(^(\d+)\s+close\((\d+)\)\s+= (-?\d+))re");
    std::smatch m;
    while (std::getline(in, line)) {
        std::string pid = line.substr(0, line.find(' '));
        if (program_pid.empty()) program_pid = pid;
        if (pid != program_pid) continue;
        Call call;
        if (std::regex_search(line, m, open_re)) {
            call.name = "openat";
            call.path = m[2];
            if (call.path.empty() || call.path[0] != '/') call.path = "/" + call.path;
            call.fd = std::stoi(m[3]);
        } else if (std::regex_search(line, m, io_re)) {
            call.name = m[2];
            call.fd = std::stoi(m[3]);
            call.argument = std::stol(m[4]);
            call.result = std::stol(m[5]);
        } else if (std::regex_search(line, m, seek_re)) {
            call.name = "lseek";
            call.fd = std::stoi(m[2]);
            call.argument = std::stol(m[3]);
            call.whence = m[4];
            call.result = std::stol(m[5]);
        } else if (std::regex_search(line, m, close_re)) {
            call.name = "close";
            call.fd = std::stoi(m[2]);
        } else {
            continue;
        }
        calls.push_back(call);
    }
    return calls;
}

// The calls on the descriptors that were opened for a path ending in suffix, from each
// open to its close.
std::vector<Call> calls_on(const std::vector<Call>& calls, const std::string& suffix) {
    std::vector<Call> on;
    std::map<int, bool> open_for_it;
    for (const Call& call : calls) {
        if (call.name == "openat") {
            open_for_it[call.fd] =
                call.path.size() >= suffix.size() &&
                call.path.compare(call.path.size() - suffix.size(), suffix.size(), suffix) == 0;
            if (open_for_it[call.fd]) on.push_back(call);
            continue;
        }
        if (!open_for_it[call.fd]) continue;
        on.push_back(call);
        if (call.name == "close") open_for_it[call.fd] = false;
    }
    return on;
}

std::vector<long> sizes_of(const std::vector<Call>& calls, const std::string& name) {
    std::vector<long> sizes;
    for (const Call& call : calls)
        if (call.name == name) sizes.push_back(call.argument);
    return sizes;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string drop_file(const std::string& name, int extra_lines) {
    std::string text = toolkit::drop_file(name, "Oslo", "38400");
    for (int i = 0; i < extra_lines; ++i)
        text += "a later line of the drop file " + std::to_string(i) + "\r\n";
    return text;
}

class StraceTest : public ::testing::Test {
protected:
    void SetUp() override {
        strace = strace_path();
        if (strace.empty()) GTEST_SKIP() << "strace is not installed";
        drive.make_directory(node);
        drive.make_directory(toolkit::display_directory);
        log = drive.host("strace.log");
    }

    // The program run under strace -f; the log of its file calls.
    std::vector<Call> traced(const std::string& program, const std::string& directory,
                             const std::string& input,
                             const std::vector<std::string>& environment = {}) {
        std::string relative = std::filesystem::relative(strace, BUILD_DIR).string();
        toolkit::ProgramRun result = drive.run(
            relative, directory, input, environment,
            {"-f", "-qq", "-s", "0", "-o", log, "-e", "trace=openat,read,write,lseek,close", "-E",
             untraced_leak_checks(), toolkit::build_path(program)});
        EXPECT_EQ(result.exit_code, 0) << result.output;
        return calls_of_program(read_file(log));
    }

    std::string strace;
    std::string log;
    e2e::Drive drive;
};

TEST_F(StraceTest, TheDoorReadsInBlocksOf512AndWritesEachFullBlockOnceAndTheRestAtClose) {
    std::string long_name = "John " + std::string(700, 'D');  // a record of ~1000 bytes
    e2e::lay_out_door_node(drive, {.door_file = drop_file(long_name, 200)});  // ~7 KB, read in part
    std::vector<Call> calls = traced("tolva", node, "");

    for (const std::string& input : {std::string("/DOOR.SYS"), std::string("/SYSOP.DAT")}) {
        SCOPED_TRACE(input);
        std::vector<Call> on = calls_on(calls, input);
        ASSERT_FALSE(on.empty()) << "not opened";
        for (long asked : sizes_of(on, "read")) EXPECT_LE(asked, 512);
        EXPECT_TRUE(sizes_of(on, "write").empty());
    }
    // The 11 items of the drop file lie in its first ~1000 bytes: two reads, not 14.
    EXPECT_EQ(sizes_of(calls_on(calls, "/DOOR.SYS"), "read").size(), 2u);

    long record = static_cast<long>(read_file(drive.host(clr)).size());
    ASSERT_GT(record, 512);
    std::vector<long> blocks(record / 512, 512);
    if (record % 512 != 0) blocks.push_back(record % 512);
    for (const std::string& display : {std::string("/QDNOD1.CLR"), std::string("/QDNOD1.BBS")}) {
        SCOPED_TRACE(display);
        std::vector<Call> on = calls_on(calls, display);
        EXPECT_EQ(sizes_of(on, "write"), blocks);
        EXPECT_EQ(on.back().name, "close") << "the rest is written at closing";
        EXPECT_EQ(on[on.size() - 2].name, "write");
    }
}

TEST_F(StraceTest, AppendPositioningReadsAtMostTheLast128Bytes) {
    // The set-up appends to the batch file that is there (the door never appends to a
    // display file that its erase left).
    std::string old(5000, 'x');
    old += "\r\n\x1A";
    drive.write(node + "/QDINIT.BAT", old);
    std::vector<Call> calls = traced("tolvacfg", node, e2e::sysop_keys);
    {
        std::vector<Call> on = calls_on(calls, "/QDINIT.BAT");
        ASSERT_FALSE(on.empty());
        // The Append channel opens it first; the set-up then reads it through on another.
        int append_handle = on.front().fd;
        long bytes_read = 0;
        bool seen_start_seek = false;
        for (const Call& call : on) {
            if (call.fd != append_handle) continue;
            if (call.name == "write") break;
            if (call.name == "read") {
                EXPECT_LE(call.argument, 512);
                bytes_read += call.result;
            }
            if (call.name == "lseek" && call.whence == "SEEK_SET" && !seen_start_seek) {
                seen_start_seek = true;
                EXPECT_EQ(call.argument, long(old.size()) - 128);
            }
        }
        EXPECT_TRUE(seen_start_seek);
        EXPECT_LE(bytes_read, 128);
    }
    std::string after = read_file(drive.host(node + "/QDINIT.BAT"));
    EXPECT_EQ(after, old.substr(0, old.size() - 1) + "Tolva\r\n")
        << "the start line goes over the Ctrl-Z";
}

TEST_F(StraceTest, TheSetUpWritesEachFileOnceAtClosing) {
    std::string batch(1000, 'R');
    batch += "\r\n";
    drive.write(node + "/QDINIT.BAT", batch);
    std::vector<Call> calls = traced("tolvacfg", node, e2e::sysop_keys);
    std::vector<Call> sysop = calls_on(calls, "/SYSOP.DAT");
    EXPECT_EQ(sizes_of(sysop, "write"), (std::vector<long>{11}));
    std::vector<Call> batch_calls = calls_on(calls, "/QDINIT.BAT");
    EXPECT_EQ(sizes_of(batch_calls, "write"), (std::vector<long>{7}));
    long bytes_read = 0;
    for (const Call& call : batch_calls) {
        if (call.name == "read") {
            EXPECT_LE(call.argument, 512);
            bytes_read += call.result;
        }
    }
    // Once through for a line that starts the door, and the last 128 bytes for the append.
    EXPECT_GE(bytes_read, long(batch.size()));
    EXPECT_LE(bytes_read, long(batch.size()) + 128) << "the batch file was read more than once";
}

// Each DOS path is one walk: the directories on the way are opened relative to the one
// above them, from the drive's root (opened once for the run) or the working directory,
// never looked up again as host paths from "/".
TEST_F(StraceTest, TheDoorWalksEachPathFromTheDrivesRoot) {
    e2e::lay_out_door_node(drive, {.door_file = drop_file("John Doe", 0)});
    std::string relative = std::filesystem::relative(strace, BUILD_DIR).string();
    toolkit::ProgramRun result =
        drive.run(relative, node, "", {},
                  {"-f", "-qq", "-o", log, "-e", "trace=openat,newfstatat", "-E",
                   untraced_leak_checks(), toolkit::build_path("tolva")});
    ASSERT_EQ(result.exit_code, 0) << result.output;

    std::istringstream in(read_file(log));
    std::regex path_call(R"re(^(\d+)\s+(openat|newfstatat)\((?:AT_FDCWD|\d+), "([^"]*)")re");
    std::smatch m;
    std::string program_pid, line;
    int root_opens = 0, lookups = 0;
    std::vector<std::string> host_walks;
    while (std::getline(in, line)) {
        if (!std::regex_search(line, m, path_call)) continue;
        if (program_pid.empty()) program_pid = m[1];
        if (m[1] != program_pid) continue;
        std::string path = m[3];
        // The run lock opens the root once more, to lock it, not to walk from it.
        if (path == drive.root() && line.find("O_PATH") != std::string::npos) ++root_opens;
        if (path.rfind(drive.root() + "/", 0) == 0 && path != drive.host("COMMAND.COM"))
            host_walks.push_back(path);  // the interpreter's own check aside
        if (path == "QD/DISPLAY" || path == "DISPLAY") ++lookups;
    }
    EXPECT_EQ(root_opens, 1);
    EXPECT_TRUE(host_walks.empty()) << host_walks.size() << " host paths, the first "
                                    << (host_walks.empty() ? "" : host_walks[0]);
    EXPECT_GT(lookups, 0) << "the display directory is reached from the root";
}

// A record run with other files in the display directory: the door reads the directory's
// listing once for both creates (what it told is kept), and its report line leaves in
// one write to a standard output that is no terminal.
TEST_F(StraceTest, TheDoorListsTheDisplayDirectoryOnceAndWritesItsReportLineOnce) {
    e2e::lay_out_door_node(drive, {.door_file = drop_file("John Doe", 0)});
    drive.write("QD/DISPLAY/OTHER.TXT", "x");
    std::vector<Call> calls = traced("tolva", node, "");
    int listings = 0;
    std::vector<long> report_writes;
    for (const Call& call : calls) {
        if (call.name == "openat" && call.path == "/.") ++listings;
        if (call.name == "write" && call.fd == 1) report_writes.push_back(call.argument);
    }
    EXPECT_EQ(listings, 1);
    EXPECT_EQ(report_writes, (std::vector<long>{38})) << "the report line and its CR LF";
    EXPECT_TRUE(drive.exists(clr) && drive.exists(bbs));
}

// Writes of the traced program to the terminal (standard output in a tmux pane).
int terminal_writes(const std::string& log) {
    int count = 0;
    std::istringstream in(log);
    std::string line, program_pid;
    std::regex write_re(R"re(^(\d+)\s+write\(1, )re");
    while (std::getline(in, line)) {
        std::string pid = line.substr(0, line.find(' '));
        if (program_pid.empty()) program_pid = pid;
        if (pid == program_pid && std::regex_search(line, write_re)) ++count;
    }
    return count;
}

class StraceTerminalTest : public StraceTest {
protected:
    void SetUp() override {
        StraceTest::SetUp();
        if (IsSkipped()) return;
        if (e2e::tmux_missing()) GTEST_SKIP() << "tmux is not installed";
        pane = std::make_unique<e2e::TmuxPane>(80, 25);
    }
    void start(const std::string& program, const std::string& directory) {
        pane->type("cd " + e2e::shell_quoted(drive.host(directory)) +
                   " && DOS_DRIVE_C=" + e2e::shell_quoted(drive.root()) + " " +
                   e2e::shell_quoted(strace) + " -f -qq -s 0 -o " + e2e::shell_quoted(log) +
                   " -e trace=write -E " + e2e::shell_quoted(untraced_leak_checks()) + " " +
                   e2e::shell_quoted(toolkit::build_path(program)));
    }
    std::unique_ptr<e2e::TmuxPane> pane;
};

TEST_F(StraceTerminalTest, TheDoorSendsItsScreenToTheTerminalInAFewWrites) {
    e2e::lay_out_door_node(drive, {.door_file = drop_file("John Doe", 0)});
    start("tolva", node);
    ASSERT_TRUE(pane->wait_for_end());
    EXPECT_EQ(pane->last_status(), 0);
    ASSERT_TRUE(pane->wait_for_text("Last Caller Added to QDNOD1 Files."));
    int writes = terminal_writes(read_file(log));
    // 36 cells of report, cursor moves and colours: one write per cell would be 36 or more.
    EXPECT_GT(writes, 0);
    EXPECT_LE(writes, 8) << "writes to the terminal";
}

TEST_F(StraceTerminalTest, TheSetUpRedrawsATypedLineInAFewWritesPerKey) {
    start("tolvacfg", node);
    ASSERT_TRUE(pane->wait_for_text(prompt));
    int before = terminal_writes(read_file(log));
    std::string name = "Kari Nordmann";
    for (char c : name) pane->send_text(std::string(1, c));
    pane->send_key("Home");
    pane->send_key("Enter");
    ASSERT_TRUE(pane->wait_for_end());
    EXPECT_EQ(drive.read(node + "/SYSOP.DAT"), name + "\r\n");
    int typed = terminal_writes(read_file(log)) - before;
    int keys = static_cast<int>(name.size()) + 2;
    // The clear, the prompt and the prompt's 47 cells went out in a few writes; each key
    // is one batch of its redrawn cells, cursor and shape.
    EXPECT_LE(before, 8);
    EXPECT_LE(typed, 2 * keys) << "writes for " << keys << " keys";
}

}  // namespace
