// The hint on standard error names the real cause of a host failure: an input that is no
// regular file (never waited on), a limit of open files, a drive root that is missing, a
// permission at fault with the owner and mode, and the notice of files written in a drive
// root. Always one line, never more than one, never an empty path.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "e2e/door_files.h"
#include "e2e/drive.h"
#include "e2e/fault_injection.h"
#include "support/stranger_programs.h"

namespace {

using e2e::node;
using toolkit::ProgramRun;

constexpr int time_limit_s = 10;

ProgramRun run_limited(const e2e::Drive& drive, const std::string& program,
                       const std::string& directory, const std::string& input = "",
                       const std::vector<std::string>& environment = {},
                       const std::vector<std::string>& arguments = {}) {
    toolkit::ProgramStart start;
    start.program = program[0] == '/' ? program : toolkit::build_path(program);
    start.arguments = arguments;
    start.drive_c = drive.root();
    start.working_directory = drive.host(directory);
    start.input = input;
    start.extra_environment = environment;
    start.time_limit_seconds = time_limit_s;
    return toolkit::run_program(start);
}

bool matches(const std::string& text, const std::string& pattern) {
    return std::regex_match(text, std::regex(pattern));
}

std::string door_report(const std::string& error) { return e2e::report_pattern(error, "TOLVA   "); }

// A user as hints name one: "NAME (uid N)", or "uid N" without a name.
std::string user_name(uid_t uid) {
    passwd* entry = getpwuid(uid);
    std::string number = "uid " + std::to_string(uid);
    return entry != nullptr ? std::string(entry->pw_name) + " (" + number + ")" : number;
}

// What every hint keeps to: one line ended by LF, no empty path in parentheses.
std::string hint_problem(const std::string& errors) {
    if (errors.empty()) return "";
    if (errors.back() != '\n') return "no line end";
    if (errors.find('\n') != errors.size() - 1) return "more than one line";
    if (errors.find("()") != std::string::npos || errors.find("( ") != std::string::npos ||
        errors.find(" )") != std::string::npos || errors.find("(,") != std::string::npos)
        return "an empty path";
    return "";
}

void lay_out_door(const e2e::Drive& drive) {
    e2e::lay_out_door_node(drive, {.door_file = toolkit::drop_file("John Doe", "Oslo")});
}

// ---- inputs that are no regular file ---------------------------------------------------

// A FIFO or a device ends with 68 "Device unavailable" (a channel is a disk file, never a
// device) and a directory with 75 "Path/File access error" (as DOS refuses to open one),
// at once: an open never waits for a writer.
TEST(InputsThatAreNoFile, EndAtOnceWithTheKindNamed) {
    struct Case {
        const char* name;
        const char* file;  // under the node directory
        const char* kind;
        std::string error;
        int exit_code;
    };
    const Case cases[] = {
        {"the drop file is a FIFO", "DOOR.SYS", "a FIFO", "Device unavailable", 68},
        {"the sysop file is a FIFO", "SYSOP.DAT", "a FIFO", "Device unavailable", 68},
        {"the drop file is a link to a device", "DOOR.SYS", "a character device",
         "Device unavailable", 68},
        {"the drop file is a directory", "DOOR.SYS", "a directory", "Path/File access error", 75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::Drive drive;
        lay_out_door(drive);
        std::string host = drive.host(node + "/" + c.file);
        ASSERT_EQ(unlink(host.c_str()), 0);
        std::string kind = c.kind;
        if (kind == "a FIFO") {
            ASSERT_EQ(mkfifo(host.c_str(), 0644), 0);
        } else if (kind == "a character device") {
            ASSERT_EQ(symlink("/dev/zero", host.c_str()), 0);
        } else {
            drive.make_directory(node + "/" + c.file);
        }
        ProgramRun run = run_limited(drive, "tolva", node, "");
        EXPECT_EQ(run.exit_code, c.exit_code) << "signal " << run.signal;
        EXPECT_TRUE(matches(run.output, door_report(c.error))) << run.output;
        EXPECT_EQ(run.errors, "tolva: C:\\" + node + "\\" + c.file + " (" + host + "): " + kind +
                                  ", not a regular file; put the file itself there\n");
    }
}

// ---- the limit of open files -----------------------------------------------------------

// The drop file's open refused for want of a descriptor: 67 "Too many files", and the
// hint says so instead of calling the file missing. (The sysop calls: no interpreter
// process, whose opens would count too.)
TEST(TooManyOpenFiles, TheDropFileOpenSaysSo) {
    if (e2e::strace_missing()) GTEST_SKIP() << "strace is not installed";
    auto lay_out = [](const e2e::Drive& drive) {
        lay_out_door(drive);
        drive.write(node + "/DOOR.SYS", toolkit::drop_file("Sysop Sam", "Home"));
    };
    e2e::FaultRow row{"drop_file_emfile",
                      "openat",
                      "EMFILE",
                      0,
                      "DOOR.SYS",
                      "tolva",
                      node,
                      "",
                      lay_out,
                      [](const e2e::Drive& drive, const ProgramRun& run) -> std::string {
                          std::string host = drive.host(node + "/DOOR.SYS");
                          if (run.exit_code != 67) return "exit " + std::to_string(run.exit_code);
                          if (!matches(run.output, door_report("Too many files")))
                              return "report " + run.output;
                          std::string hint = "tolva: C:\\NODE1\\DOOR.SYS (" + host +
                                             "): cannot open it: too many open files (EMFILE); "
                                             "raise the limit of open files (ulimit -n)\n";
                          if (run.errors != hint) return "hint " + run.errors;
                          return "";
                      }};
    std::vector<e2e::FaultRun> runs = e2e::run_fault_row(row);
    ASSERT_FALSE(runs.empty()) << "no open of DOOR.SYS";
    for (const e2e::FaultRun& run : runs) EXPECT_EQ(run.problem, "") << "call " << run.when;
}

// A shell closes what the test left open, lowers the limit and becomes the program: every
// failure it causes is named as the limit, in one line with the paths filled in.
TEST(TooManyOpenFiles, EveryLowLimitIsNamedAsTheCause) {
    for (const char* program : {"tolva", "tolvacfg"}) {
        for (int limit = 3; limit <= 12; ++limit) {
            SCOPED_TRACE(std::string(program) + " under ulimit -n " + std::to_string(limit));
            e2e::Drive drive;
            lay_out_door(drive);
            std::string shell = "exec 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&-; ulimit -n " +
                                std::to_string(limit) + " && exec '" +
                                toolkit::build_path(program) + "'";
            ProgramRun run =
                run_limited(drive, "/bin/sh", node, e2e::sysop_keys, {}, {"-c", shell});
            // A dynamic loader that finds no descriptor for a library (a sanitized build)
            // never starts the program: that run tells nothing about it.
            if (run.errors.find("error while loading shared libraries") != std::string::npos)
                continue;
            EXPECT_EQ(hint_problem(run.errors), "") << run.errors;
            if (run.exit_code == 0) continue;
            EXPECT_NE(run.errors.find("too many open files (EMFILE)"), std::string::npos)
                << "exit " << run.exit_code << ", " << run.output << run.errors;
        }
    }
}

// ---- the interpreter behind a link ------------------------------------------------------

// A dangling COMMAND.COM link is named as a link to a missing file; with no drive mapping
// at all the first advice is the mapping. Each run ends with 5 before any display file is
// touched.
TEST(InterpreterHints, NameTheLinkOrTheMissingMapping) {
    struct Case {
        const char* name;
        bool mapped;
        std::string hint;  // a part of the line on standard error
    };
    const Case cases[] = {
        {"a dangling link", true, "a symbolic link to /nonexistent/doscmd, which is missing"},
        {"no mapping at all", false,
         "no such file; set DOS_DRIVE_C to the directory that holds QD/DISPLAY and COMMAND.COM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::Drive drive;
        lay_out_door(drive);
        std::string command = drive.host("COMMAND.COM");
        unlink(command.c_str());
        ASSERT_EQ(symlink("/nonexistent/doscmd", command.c_str()), 0);
        toolkit::ProgramStart start;
        start.program = toolkit::build_path("tolva");
        start.drive_c = c.mapped ? drive.root() : "";
        start.working_directory = drive.host(node);
        start.time_limit_seconds = time_limit_s;
        ProgramRun run = toolkit::run_program(start);
        EXPECT_EQ(run.exit_code, 5) << run.output << run.errors;
        EXPECT_NE(run.errors.find(c.hint), std::string::npos) << run.errors;
        EXPECT_EQ(hint_problem(run.errors), "") << run.errors;
    }
}

// ---- one line ------------------------------------------------------------------------

// A host name with a line end or an escape in it cannot make the hint two lines or move
// the caller's cursor: such bytes show as '?'.
TEST(OneLine, ControlBytesInHostNamesShowAsQuestionMarks) {
    e2e::Drive drive;
    const std::string odd = "BBS\nNODE\x1b[2J";
    drive.make_directory(odd);
    ProgramRun run = run_limited(drive, "tolva", odd, "", {"DOS_DRIVE_C=" + drive.host(odd)});
    EXPECT_EQ(run.exit_code, 53) << run.output;
    const std::string shown = drive.root() + "/BBS?NODE?[2J";
    EXPECT_EQ(run.errors, "tolva: C:\\SYSOP.DAT (" + shown + "/SYSOP.DAT): no file SYSOP.DAT in " +
                              shown + "; run the program in the directory that holds it\n");
    EXPECT_EQ(hint_problem(run.errors), "");
}

// ---- a drive root that is not there ----------------------------------------------------

TEST(DriveRootMissing, BothProgramsNameTheEntryAndItsDirectory) {
    e2e::Drive drive;
    lay_out_door(drive);
    drive.write("PLAIN", "a file, not a directory\n");
    struct Case {
        const char* name;
        const char* program;
        std::string root;  // what DOS_DRIVE_C names
        int exit_code;
        std::string hint;
    };
    const std::string missing = drive.host("NO/SUCH");
    const std::string plain = drive.host("PLAIN");
    const std::string fix = "; set DOS_DRIVE_C to the directory that is drive C's root\n";
    const Case cases[] = {
        {"the door, a missing directory", "tolva", missing, 76,
         "tolva: C:\\SYSOP.DAT: drive C's root " + missing + " (DOS_DRIVE_C) does not exist" + fix},
        {"the set-up, a missing directory", "tolvacfg", missing, 5,
         "tolvacfg: command interpreter \\COMMAND.COM: drive C's root " + missing +
             " (DOS_DRIVE_C) does not exist" + fix},
        {"the door, a file", "tolva", plain, 76,
         "tolva: C:\\SYSOP.DAT: drive C's root " + plain + " (DOS_DRIVE_C) is not a directory" +
             fix},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRun run =
            run_limited(drive, c.program, node, e2e::sysop_keys, {"DOS_DRIVE_C=" + c.root});
        EXPECT_EQ(run.exit_code, c.exit_code) << run.output;
        EXPECT_EQ(run.errors, c.hint);
    }
}

// ---- files written in the root of a drive ----------------------------------------------

// Started outside every drive, the set-up still works in drive C's root: one notice says
// where its files went.
TEST(OutsideTheDrives, TheSetUpSaysWhereItsFilesWent) {
    e2e::Drive drive;
    drive.make_directory("BBS");
    drive.make_directory("ELSEWHERE");
    drive.write("BBS/qdinit.bat", "@ECHO OFF\r\n");
    std::string root = drive.host("BBS");
    toolkit::link_interpreter(root);
    ProgramRun run =
        run_limited(drive, "tolvacfg", "ELSEWHERE", e2e::sysop_keys, {"DOS_DRIVE_C=" + root});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(drive.read("BBS/SYSOP.DAT"), e2e::sysop_line);
    EXPECT_EQ(drive.read("BBS/qdinit.bat"), "@ECHO OFF\r\nTolva\r\n");
    EXPECT_EQ(run.errors, "tolvacfg: wrote SYSOP.DAT, qdinit.bat in " + root +
                              ", the root of drive C: the working directory " +
                              drive.host("ELSEWHERE") +
                              " lies outside every mapped drive; run the program in the "
                              "directory under a drive's root that is to hold them\n");
}

// Inside a drive nothing is said, nor for the door's display files at their full paths
// when it runs outside the drives (it only reads in the root).
TEST(OutsideTheDrives, NoNoticeForFilesWhereTheyWereMeant) {
    e2e::Drive drive;
    lay_out_door(drive);
    ProgramRun setup = run_limited(drive, "tolvacfg", node, e2e::sysop_keys);
    EXPECT_EQ(setup.exit_code, 0) << setup.output;
    EXPECT_EQ(setup.errors, "");

    drive.make_directory("BBS/QD/DISPLAY");
    drive.make_directory("ELSEWHERE");
    drive.write("BBS/DOOR.SYS", toolkit::drop_file("John Doe", "Oslo"));
    drive.write("BBS/SYSOP.DAT", e2e::sysop_line);
    toolkit::link_interpreter(drive.host("BBS"));
    ProgramRun door =
        run_limited(drive, "tolva", "ELSEWHERE", "", {"DOS_DRIVE_C=" + drive.host("BBS")});
    EXPECT_EQ(door.exit_code, 0) << door.output;
    EXPECT_NE(drive.read("BBS/QD/DISPLAY/QDNOD1.CLR"), "");
    EXPECT_EQ(door.errors, "");
}

// ---- permissions -----------------------------------------------------------------------

// A read-only file names its mode and owner.
TEST(PermissionHints, AReadOnlyBatchFileNamesItsModeAndOwner) {
    e2e::Drive drive;
    drive.make_directory("BBS");
    drive.write("BBS/QDINIT.BAT", "@ECHO OFF\r\n");
    std::string host = drive.host("BBS/QDINIT.BAT");
    ASSERT_EQ(chmod(host.c_str(), 0444), 0);
    ProgramRun run = run_limited(drive, "tolvacfg", "BBS", e2e::sysop_keys);
    EXPECT_EQ(run.exit_code, 75) << run.output;
    EXPECT_EQ(run.errors, "tolvacfg: C:\\BBS\\QDINIT.BAT (" + host +
                              "): read-only (mode 0444, owner " + user_name(getuid()) +
                              "); make it writable: chmod u+w " + host + "\n");
}

// Another user (setpriv, no account needed) is refused a file and a directory: the hint
// names that user and the owner and mode at fault.
TEST(PermissionHints, AnotherUserIsToldWhoOwnsWhat) {
    toolkit::StrangerPrograms programs;
    std::string unreachable = programs.unreachable_by(65534);
    if (!unreachable.empty()) GTEST_SKIP() << unreachable;
    e2e::Drive drive;
    programs.link_interpreter(drive.root());
    lay_out_door(drive);
    drive.make_directory("BBS");
    // The root open to all (whatever a run keeps there for itself), the rest the owner's.
    ASSERT_EQ(chmod(drive.root().c_str(), 0777), 0);
    for (const std::string& directory : {node, std::string("BBS")})
        ASSERT_EQ(chmod(drive.host(directory).c_str(), 0755), 0);
    std::string sysop = drive.host(node + "/SYSOP.DAT");
    ASSERT_EQ(chmod(sysop.c_str(), 0600), 0);
    const std::string user = user_name(65534), owner = user_name(0);
    struct Case {
        const char* name;
        const char* program;
        const char* directory;
        int exit_code;
        std::string hint;
    };
    const Case cases[] = {
        {"the door cannot read the sysop file", "tolva", "NODE1", 75,
         "tolva: C:\\NODE1\\SYSOP.DAT (" + sysop + "): permission denied (EACCES) to user " + user +
             ": owner " + owner +
             ", mode 0600; run the program as that owner, or "
             "change the owner or mode\n"},
        {"the set-up cannot create in its directory", "tolvacfg", "BBS", 75,
         "tolvacfg: C:\\BBS\\SYSOP.DAT (" + drive.host("BBS") +
             "/SYSOP.DAT): permission denied "
             "(EACCES) to user " +
             user + " in " + drive.host("BBS") + ": owner " + owner +
             ", mode 0755; run the program as that owner, or change the owner or mode\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRun run = run_limited(
            drive, "/usr/bin/setpriv", c.directory, e2e::sysop_keys, {},
            {"--reuid=65534", "--regid=65534", "--clear-groups", programs.path(c.program)});
        EXPECT_EQ(run.exit_code, c.exit_code) << run.output << run.errors;
        EXPECT_EQ(run.errors, c.hint);
    }
}

// COMMAND.COM a link to an interpreter in a directory the door's user may not enter: the
// hint names the link's target, not the drive.
TEST(PermissionHints, AnInterpreterBehindAnUnreachableLinkIsNamed) {
    toolkit::StrangerPrograms programs;
    std::string unreachable = programs.unreachable_by(65534);
    if (!unreachable.empty()) GTEST_SKIP() << unreachable;
    e2e::Drive drive;
    lay_out_door(drive);
    ASSERT_EQ(chmod(drive.root().c_str(), 0777), 0);
    ASSERT_EQ(chmod(drive.host(node).c_str(), 0777), 0);
    drive.make_directory("PRIVATE");
    std::string target = drive.host("PRIVATE") + "/doscmd";
    std::filesystem::copy_file(programs.path("doscmd"), target);
    ASSERT_EQ(chmod(drive.host("PRIVATE").c_str(), 0700), 0);
    std::string link = drive.root() + "/COMMAND.COM";
    std::filesystem::remove(link);
    std::filesystem::create_symlink(target, link);
    ProgramRun run =
        run_limited(drive, "/usr/bin/setpriv", node, "", {},
                    {"--reuid=65534", "--regid=65534", "--clear-groups", programs.path("tolva")});
    EXPECT_EQ(run.exit_code, 5) << run.output << run.errors;
    EXPECT_EQ(run.errors, "tolva: command interpreter \\COMMAND.COM (" + link +
                              ", the default when COMSPEC is not set): a symbolic link to " +
                              target +
                              ", which this user may not reach: permission denied (EACCES); "
                              "link doscmd there (ln -s " +
                              programs.path("doscmd") + " " + link +
                              "), or set COMSPEC to the DOS path of doscmd\n");
}

}  // namespace
