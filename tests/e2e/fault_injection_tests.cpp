// The file, directory and process calls of both programs failed one at a time (strace's
// fault injection): each run ends with the normal outcome or a clean report of the error that
// the failure stands for, and leaves the files whole: the batch file keeps its lines, the
// drop and sysop files are never changed, nothing is created beside a file whose name
// differs in letter case, nothing lands in the drive's root. Also: a working directory
// that no longer exists is 68 "Device unavailable" for every path that depends on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "e2e/door_files.h"
#include "e2e/drive.h"
#include "e2e/fault_injection.h"

namespace {

using e2e::bbs;
using e2e::clr;
using e2e::Drive;
using e2e::node;
using toolkit::ProgramRun;

const std::string old_batch = "@ECHO OFF\r\nREM the old lines of the batch file\r\n";
const std::string old_display = "the old display file\r\n";
using e2e::sysop_line;
const std::string drop = toolkit::drop_file("John Doe", "Oslo", "38400");

// The names in a directory, sorted; the run lock's file in the root aside (it is made
// unless a failure keeps it from being made).
std::vector<std::string> sorted_list(const Drive& drive, const std::string& directory) {
    std::vector<std::string> names = drive.list(directory);
    names.erase(std::remove(names.begin(), names.end(), e2e::lock_file), names.end());
    std::sort(names.begin(), names.end());
    return names;
}

std::string brackets_quoted(const std::string& text) {
    return std::regex_replace(text, std::regex("[\\[\\]]"), "\\$&");
}

// The record about John Doe from Oslo, its time as a pattern.
std::string record_pattern() {
    std::string top = brackets_quoted(e2e::box_top), side = brackets_quoted(e2e::box_side),
                bottom = brackets_quoted(e2e::box_bottom);
    return top + "\r\n" + side + "\r\n      [0-9]{2}:[0-9]{2}:[0-9]{2}  NODE 1:John Doe   " +
           "From:Oslo   COM1:38400\r\n" + side + "\r\n" + bottom + "\r\n";
}

// A run stopped at its start because its lock file could not be held: 255, nothing done.
const std::string lock_refused = "the lock refused";

// The error text of the report on standard output, "" when there is none.
std::string reported_error(const toolkit::ProgramRun& run, const std::string& module) {
    std::smatch m;
    if (run.exit_code == 255 && run.output.empty() &&
        run.errors.find(": cannot hold the lock file ") != std::string::npos)
        return lock_refused;
    if (!std::regex_search(run.output, m, std::regex(e2e::report_pattern(".*?", module))))
        return "";
    return m[1];
}

// A failing call may also be the lock file's open, which every row allows.
bool allowed(const std::string& error, const std::vector<std::string>& texts) {
    return error == lock_refused || std::find(texts.begin(), texts.end(), error) != texts.end();
}

// ---- the set-up, with a lower-case qdinit.bat ---------------------------------------

void lay_out_setup(const Drive& drive) {
    drive.make_directory(node);
    drive.write(node + "/qdinit.bat", old_batch);
}

// What a set-up run may leave: the batch file whole or with the start line appended,
// sysop.dat missing, empty or holding the name line, nothing else anywhere; no report:
// both done. (After a report the end sequence still closes the other channel.)
std::string check_setup(const Drive& drive, const toolkit::ProgramRun& run,
                        const std::vector<std::string>& errors) {
    std::string error = reported_error(run, "TOLVACFG");
    if (!error.empty() && !allowed(error, errors)) return "reported " + error;
    if (sorted_list(drive, "") != std::vector<std::string>{"COMMAND.COM", node})
        return "the drive's root changed";
    std::vector<std::string> names = sorted_list(drive, node);
    bool with_sysop = names == std::vector<std::string>{"SYSOP.DAT", "qdinit.bat"};
    if (!with_sysop && names != std::vector<std::string>{"qdinit.bat"})
        return "files in the node directory: " + std::to_string(names.size());
    std::string batch = drive.read(node + "/qdinit.bat");
    bool appended = batch == old_batch + "Tolva\r\n";
    if (batch != old_batch && !appended) return "the batch file changed: " + batch;
    std::string sysop = with_sysop ? drive.read(node + "/SYSOP.DAT") : "";
    if (sysop != "" && sysop != sysop_line) return "sysop.dat holds " + sysop;
    if (error.empty() && !appended) return "no report, but the start line is missing";
    return "";
}

// ---- the door, with a lower-case door.sys ---------------------------------------------

void lay_out_door(const Drive& drive) {
    drive.make_directory(node);
    drive.make_directory(toolkit::display_directory);
    drive.write(node + "/door.sys", drop);
    drive.write(node + "/SYSOP.DAT", sysop_line);
    drive.write(clr, old_display);
    drive.write(bbs, old_display);
}

// What a door run may leave: its input files as they were; each display file as it
// was, erased, or holding the record (never after the old text: a display file that the
// erase left is not appended to; never empty or cut); no report: both records written.
std::string check_door(const Drive& drive, const toolkit::ProgramRun& run,
                       const std::vector<std::string>& errors) {
    std::string error = reported_error(run, "TOLVA   ");
    if (!error.empty() && !allowed(error, errors)) return "reported " + error;
    if (sorted_list(drive, node) != std::vector<std::string>{"SYSOP.DAT", "door.sys"})
        return "the node directory changed";
    if (drive.read(node + "/door.sys") != drop) return "door.sys changed";
    if (drive.read(node + "/SYSOP.DAT") != sysop_line) return "SYSOP.DAT changed";
    std::regex record(record_pattern());
    for (const std::string& display : {clr, bbs}) {
        std::string text = drive.read(display);
        bool whole = std::regex_match(text, record);
        if (error.empty() && !whole) return display + " lacks the record without a report";
        // After a failure: a whole record, the old one, or no file; never an empty or cut one.
        if (!whole && text != old_display && drive.exists(display))
            return display + " holds " + (text.empty() ? std::string("nothing") : text);
    }
    if (error.empty() && run.output.find(e2e::added) == std::string::npos)
        return "no report and no status line";
    return "";
}

// The calls on the drive's files and directories: descriptors below the drive's root.
// (Standard handles and the interpreter's start have tables of their own.)
const char drive_calls[] = "tolva-drive-";

struct Row {
    const char* name;
    const char* call;
    const char* error;
    int when;
    const char* calls_matching;        // "": every call of the program's own
    const char* program;               // "tolva" or "tolvacfg"
    std::vector<std::string> reports;  // the error texts the row may end with
};

const Row rows[] = {
    // An exclusive create (the door's of a display file after its erase) that finds a
    // name there is another user's race: 75, nothing written through it.
    {"door_exclusive_create_finds_a_file",
     "openat",
     "EEXIST",
     0,
     "O_EXCL",
     "tolva",
     {"Path/File access error"}},
    // A directory that cannot be read is a device error, never a missing name.
    {"setup_directory_read_fails", "getdents64", "EIO", 0, "", "tolvacfg", {"Device I/O error"}},
    {"door_directory_read_fails", "getdents64", "EIO", 0, "", "tolva", {"Device I/O error"}},
    // An interrupted status is asked again: the normal outcome.
    {"setup_status_interrupted", "newfstatat", "EINTR", 0, drive_calls, "tolvacfg", {}},
    {"door_status_interrupted", "newfstatat", "EINTR", 0, drive_calls, "tolva", {}},
    // An interrupted directory read is read again: the normal outcome.
    {"setup_directory_read_interrupted", "getdents64", "EINTR", 0, "", "tolvacfg", {}},
    {"door_directory_read_interrupted", "getdents64", "EINTR", 0, "", "tolva", {}},
    // A name that seems to vanish for one call is never created anew or reported missing;
    // a directory that vanishes from under its listing is a missing path, and a create
    // that fails is 75.
    {"setup_open_misses_a_name",
     "openat",
     "ENOENT",
     0,
     drive_calls,
     "tolvacfg",
     {"Path not found", "Path/File access error", "Illegal function call"}},
    {"door_open_misses_a_name",
     "openat",
     "ENOENT",
     0,
     drive_calls,
     "tolva",
     {"Path not found", "Path/File access error", "Illegal function call"}},
    // A status that fails while a writing open checks where its directory lies: nothing
    // is opened, 75.
    {"setup_status_misses_a_name",
     "newfstatat",
     "ENOENT",
     0,
     "",
     "tolvacfg",
     {"Path/File access error", "Illegal function call"}},
    {"door_status_misses_a_name",
     "newfstatat",
     "ENOENT",
     0,
     "",
     "tolva",
     {"Path/File access error", "Illegal function call"}},
    // Device errors of every open, status, read, write and close.
    {"setup_open_device_error",
     "openat",
     "EIO",
     0,
     drive_calls,
     "tolvacfg",
     {"Device I/O error", "Illegal function call"}},
    // The interpreter's own failure leaves the display files: 75 before either is written.
    {"door_open_device_error",
     "openat",
     "EIO",
     0,
     drive_calls,
     "tolva",
     {"Device I/O error", "Illegal function call", "Path/File access error"}},
    {"setup_status_device_error",
     "newfstatat",
     "EIO",
     0,
     "",
     "tolvacfg",
     {"Device I/O error", "Illegal function call"}},
    {"door_status_device_error",
     "newfstatat",
     "EIO",
     0,
     "",
     "tolva",
     {"Device I/O error", "Illegal function call", "Path/File access error"}},
    {"setup_read_device_error", "read", "EIO", 0, drive_calls, "tolvacfg", {"Device I/O error"}},
    // The name read at the prompt from a redirected input: a device error, never its end.
    {"setup_prompt_read_device_error",
     "read",
     "EIO",
     0,
     "read\\(0<",
     "tolvacfg",
     {"Device I/O error"}},
    {"door_read_device_error", "read", "EIO", 0, drive_calls, "tolva", {"Device I/O error"}},
    {"setup_write_device_error", "write", "EIO", 0, drive_calls, "tolvacfg", {"Device I/O error"}},
    {"door_write_device_error", "write", "EIO", 0, drive_calls, "tolva", {"Device I/O error"}},
    {"setup_disk_full", "write", "ENOSPC", 0, drive_calls, "tolvacfg", {"Disk full"}},
    {"door_disk_full", "write", "ENOSPC", 0, drive_calls, "tolva", {"Disk full"}},
    {"setup_close_device_error", "close", "EIO", 0, drive_calls, "tolvacfg", {"Device I/O error"}},
    {"door_close_device_error", "close", "EIO", 0, drive_calls, "tolva", {"Device I/O error"}},
    // A working directory that cannot be told: 68 for the paths that depend on it.
    {"setup_working_directory_unknown",
     "getcwd",
     "ENOENT",
     0,
     "",
     "tolvacfg",
     {"Device unavailable"}},
    {"door_working_directory_unknown", "getcwd", "ENOENT", 0, "", "tolva", {"Device unavailable"}},
    // The interpreter's process cannot be made: Out of memory, the old files kept.
    {"setup_interpreter_process_refused", "vfork", "EAGAIN", 1, "", "tolvacfg", {"Out of memory"}},
    {"door_interpreter_process_refused", "vfork", "ENOMEM", 1, "", "tolva", {"Out of memory"}},
    // A wait for the interpreter that fails once is made again: the normal outcome.
    {"setup_interpreter_wait_fails_once", "wait4", "EINVAL", 1, "", "tolvacfg", {}},
    {"door_interpreter_wait_fails_once", "wait4", "EINVAL", 1, "", "tolva", {}},
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

class FaultInjection : public ::testing::TestWithParam<Row> {};

TEST_P(FaultInjection, EndsCleanlyAndKeepsTheFiles) {
    if (e2e::strace_missing()) GTEST_SKIP() << "strace is not installed";
    const Row& row = GetParam();
    bool setup = std::string(row.program) == "tolvacfg";
    std::vector<std::string> reports = row.reports;
    e2e::FaultRow fault{row.name,
                        row.call,
                        row.error,
                        row.when,
                        row.calls_matching,
                        row.program,
                        node,
                        setup ? e2e::sysop_keys : "",
                        setup ? lay_out_setup : lay_out_door,
                        [setup, reports](const Drive& drive, const toolkit::ProgramRun& run) {
                            return setup ? check_setup(drive, run, reports)
                                         : check_door(drive, run, reports);
                        }};
    std::vector<e2e::FaultRun> runs = e2e::run_fault_row(fault);
    ASSERT_FALSE(runs.empty()) << "the program makes no " << row.call << " call";
    for (const e2e::FaultRun& run : runs) {
        std::string problem = run.result.exit_code == 124 ? "it hung" : run.problem;
        EXPECT_EQ(problem, "") << row.call << " call " << run.when << " failing with " << row.error
                               << "; standard output:\n"
                               << run.result.output;
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, FaultInjection, ::testing::ValuesIn(rows),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a working directory that was removed ---------------------------------------------

struct RemovedCase {
    const char* name;
    const char* program;
    const char* module;
};

const RemovedCase removed_cases[] = {
    {"setup", "tolvacfg", "TOLVACFG"},
    {"door", "tolva", "TOLVA   "},
};

void PrintTo(const RemovedCase& c, std::ostream* out) { *out << c.name; }

class RemovedWorkingDirectory : public ::testing::TestWithParam<RemovedCase> {};

// A shell in the node directory removes it and then becomes the program.
TEST_P(RemovedWorkingDirectory, Is68AndWritesNothingInTheRoot) {
    const RemovedCase& c = GetParam();
    Drive drive;
    lay_out_door(drive);
    drive.write(node + "/QDINIT.BAT", old_batch);
    drive.write("SYSOP.DAT", "the root's own\r\n");  // what a fall back to the root would take
    std::vector<std::string> root_after = {"COMMAND.COM", "QD", "SYSOP.DAT"};  // node gone
    std::string shell = std::filesystem::relative("/bin/sh", BUILD_DIR).string();
    toolkit::ProgramRun run =
        drive.run(shell, node, e2e::sysop_keys, {},
                  {"-c", "rm -r \"$PWD\" && exec '" + toolkit::build_path(c.program) + "'"});
    EXPECT_EQ(reported_error(run, c.module), "Device unavailable") << run.output;
    EXPECT_EQ(sorted_list(drive, ""), root_after) << "nothing written in the root";
    EXPECT_EQ(drive.read("SYSOP.DAT"), "the root's own\r\n");
    EXPECT_EQ(drive.read(clr), old_display);
    EXPECT_EQ(drive.read(bbs), old_display);
}

INSTANTIATE_TEST_SUITE_P(Programs, RemovedWorkingDirectory, ::testing::ValuesIn(removed_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The interpreter alike: a name relative to a working directory that is gone names
// nothing, and the root's file of that name stays.
TEST(RemovedWorkingDirectoryInterpreter, ErasesNothingInTheRoot) {
    Drive drive;
    drive.make_directory(node);
    drive.write("SYSOP.DAT", "the root's own\r\n");
    std::string shell = std::filesystem::relative("/bin/sh", BUILD_DIR).string();
    toolkit::ProgramRun run =
        drive.run(shell, node, "", {},
                  {"-c", "rm -r \"$PWD\" && exec '" + toolkit::build_path("doscmd") +
                             "' /C ERASE sysop.dat"});
    EXPECT_EQ(run.output, "Path not found\r\n");
    EXPECT_EQ(drive.read("SYSOP.DAT"), "the root's own\r\n");
}
