// The programs on a Linux BBS host: text files and input with LF line ends, a command
// line that touches nothing, and the one-line hints on standard error for a host set-up
// that needs fixing.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "e2e/door_files.h"
#include "e2e/drive.h"
#include "services/version.h"

namespace {

using e2e::added;
using e2e::bbs;
using e2e::clr;
using e2e::node;

// A regular expression fragment, not literal text: the address differs between builds and runs, so
// only its shape is fixed, four upper-case hex digits on each side of the colon.
const std::string location = "at address [0-9A-F]{4}:[0-9A-F]{4}";

// Builds a pattern for matches(), so error and module go in unescaped and must hold no regex
// characters. The module name counts with its blanks: "TOLVA   " is padded to eight characters,
// while "TOLVACFG" already has eight.
std::string report(const std::string& error, const std::string& module) {
    return "\r\n" + error + " in module " + module + " " + location + "\r\n";
}

// regex_match wants the whole text to fit, so one extra byte before or after the report fails the
// check. Text that may come first has to be allowed for in the pattern itself.
bool matches(const std::string& text, const std::string& pattern) {
    return std::regex_match(text, std::regex(pattern));
}

// A whole 52-line drop file at 38400, as a BBS writes it, with CR LF unless asked.
toolkit::DropFile whole_drop_file(const std::string& name, const std::string& from) {
    return {.name = name, .from = from, .speed = "38400", .line_count = toolkit::drop_file_size};
}

// The drop file's bytes with LF line ends only.
std::string lf_only(toolkit::DropFile file) {
    // The drop file is taken by value, so setting its line end here leaves the caller's copy
    // alone.
    file.line_end = "\n";
    return toolkit::drop_file(file);
}

// Puts a fixed text of the same width in place of each clock time, "23:59:07" becoming "hh:mm:ss".
// Records of two runs made at different seconds can then be compared byte for byte.
std::string without_time(const std::string& record) {
    return std::regex_replace(record, std::regex("[0-2][0-9]:[0-5][0-9]:[0-5][0-9]"), "hh:mm:ss");
}

// Every file under a host directory with its bytes; directories as "name/".
void snapshot_into(const std::string& directory, const std::string& prefix,
                   std::map<std::string, std::string>& files) {
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr) return;
    while (dirent* entry = readdir(listing)) {
        std::string name = entry->d_name;
        // Without this skip the recursion would enter the directory itself and its parent again
        // and again.
        if (name == "." || name == "..") continue;
        std::string host = directory + "/" + name;
        struct stat info;
        // lstat looks at a link itself, where stat would follow it. A link to a program outside
        // the drive is therefore not read, and a link to a directory is not walked.
        if (lstat(host.c_str(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode)) {
            // The slash in the key makes even an empty directory count, and tells it from a file
            // of the same name.
            files[prefix + name + "/"] = "";
            snapshot_into(host, prefix + name + "/", files);
        } else if (S_ISLNK(info.st_mode)) {
            files[prefix + name] = "link";
        } else {
            FILE* file = fopen(host.c_str(), "rb");
            std::string bytes;
            // c is an int so that the byte 0xFF stays distinct from EOF. A file that cannot be
            // opened skips the loop and is entered with no bytes.
            for (int c; file != nullptr && (c = fgetc(file)) != EOF;) bytes += static_cast<char>(c);
            if (file != nullptr) fclose(file);
            files[prefix + name] = bytes;
        }
    }
    closedir(listing);
}

// The map orders its entries by path, so two snapshots compare equal whatever order readdir lists
// the files in.
std::map<std::string, std::string> snapshot(const e2e::Drive& drive) {
    std::map<std::string, std::string> files;
    snapshot_into(drive.root(), "", files);
    return files;
}

// ---- line ends --------------------------------------------------------------------------

class LinuxLineEnds : public ::testing::Test {
protected:
    // Only the directories are made here; door() writes the files anew for each run.
    void SetUp() override {
        drive.make_directory(node);
        drive.make_directory(toolkit::display_directory);
    }
    // The door's record and report for the drop file and sysop file given.
    struct Outcome {
        // clr and bbs hold the display files with their times masked, and stay empty when the file
        // does not exist after the run.
        int exit_code;
        std::string output, clr, bbs;
    };
    // Writes all four files before each run, so it can be called repeatedly on one drive: what an
    // earlier call left in the display files is overwritten and cannot leak into the next outcome.
    Outcome door(const std::string& drop_file, const std::string& sysop_file) {
        drive.write(node + "/DOOR.SYS", drop_file);
        drive.write(node + "/SYSOP.DAT", sysop_file);
        drive.write(clr, "old\r\n");  // so that the ERASE finds files and says nothing
        drive.write(bbs, "old\r\n");
        toolkit::ProgramRun run = drive.run("tolva", node);
        Outcome outcome{run.exit_code, run.output, "", ""};
        if (drive.exists(clr)) outcome.clr = without_time(drive.read(clr));
        if (drive.exists(bbs)) outcome.bbs = without_time(drive.read(bbs));
        return outcome;
    }
    e2e::Drive drive;
};

TEST_F(LinuxLineEnds, AnLfOnlyDropFileGivesTheRecordOfTheSameFileWithCrLf) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        bool last_line_end;
        std::string data;  // the record's data line after the time
    };
    std::vector<std::string> items =
        toolkit::drop_file_lines(whole_drop_file("Kari Nordmann", "Bergen"));
    std::vector<std::string> quoted = items;
    quoted[9] = "  \"Doe, John\"  ";  // a quoted name with a comma, blanks around
    quoted[10] = "Oslo, Norway   ";   // only the city before the comma
    std::vector<std::string> blank_line = items;
    blank_line[2] = "";  // an empty item among the skipped ones
    std::vector<std::string> eleven(items.begin(), items.begin() + 11);
    const Case cases[] = {
        {"a 52-line drop file", items, true, "NODE 1:Kari Nordmann   From:Bergen   COM1:38400"},
        {"an empty line 11",
         [&] {
             auto l = items;
             l[10] = "";
             return l;
         }(),
         true, "NODE 1:Kari Nordmann   From:   COM1:38400"},
        {"quotes, commas and trailing blanks", quoted, true,
         "NODE 1:Doe, John   From:Oslo   COM1:38400"},
        {"an empty line among the first ten", blank_line, true,
         "NODE 1:Kari Nordmann   From:Bergen   COM1:38400"},
        {"eleven lines without the last line end", eleven, false,
         "NODE 1:Kari Nordmann   From:Bergen   COM1:38400"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toolkit::LastLineEnd last =
            c.last_line_end ? toolkit::LastLineEnd::written : toolkit::LastLineEnd::missing;
        Outcome with_cr_lf = door(toolkit::lines_text(c.lines, "\r\n", last), e2e::sysop_line);
        Outcome with_lf = door(toolkit::lines_text(c.lines, "\n", last), "Sysop Sam\n");
        EXPECT_EQ(with_cr_lf.exit_code, 0) << with_cr_lf.output;
        EXPECT_EQ(with_cr_lf.output, added);
        EXPECT_NE(with_cr_lf.clr.find("      hh:mm:ss  " + c.data + "\r\n"), std::string::npos)
            << with_cr_lf.clr;
        EXPECT_EQ(with_lf.exit_code, with_cr_lf.exit_code);
        EXPECT_EQ(with_lf.output, with_cr_lf.output);
        EXPECT_EQ(with_lf.clr, with_cr_lf.clr);
        EXPECT_EQ(with_lf.bbs, with_cr_lf.bbs);
    }
}

// The caller's name equals the one in the sysop file. A line end left on either name would make
// them differ, and the door would add a record instead of reporting the sysop.
TEST_F(LinuxLineEnds, AnLfOnlySysopFileStillRecognisesTheSysop) {
    Outcome outcome = door(lf_only(whole_drop_file("Sysop Sam", "Home")), "Sysop Sam\n");
    EXPECT_EQ(outcome.exit_code, 0);
    // The blank after \xFE also ends the escape: a hex escape takes in every hex digit that
    // follows it.
    EXPECT_EQ(outcome.output, "\xFE SYSOP Called Local...No Addition\r\n");
    // The bytes written before the run are still there, so the file was neither erased nor added
    // to.
    EXPECT_EQ(outcome.clr, "old\r\n") << "no record for the sysop";
}

// The set-up with its name piped in, as a shell script would give it.
TEST(LinuxLineEndsSetup, ANamePipedWithAnLfIsTakenAsTyped) {
    struct Case {
        const char* name;
        std::string piped;
        std::string sysop_after;
    };
    // Whatever line end comes in, the file is written with CR LF. Only the first line is taken as
    // the name, and an empty line gives a file with an empty line, not a missing file.
    const Case cases[] = {
        {"printf 'Sam Sysop\\n'", "Sam Sysop\n", "Sam Sysop\r\n"},
        {"CR LF as before", "Sam Sysop\r\n", "Sam Sysop\r\n"},
        {"an empty line", "\n", "\r\n"},
        {"the first of two lines", "Sam Sysop\nSomeone Else\n", "Sam Sysop\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new drive for each case, so both files read at the end come from this run alone.
        e2e::Drive drive;
        drive.make_directory("BBS");
        toolkit::ProgramStart start = drive.start_of("tolvacfg", "BBS");
        start.streams = toolkit::Streams::pipe_input;
        start.time_limit_seconds = 20;
        toolkit::RunningProgram set_up = toolkit::start_program(start);
        ASSERT_TRUE(set_up.started());
        // The text is far smaller than a pipe's buffer, so a single write takes all of it even
        // before the program reads. A short count would mean a broken set-up, hence the ASSERT.
        ASSERT_EQ(write(set_up.input(), c.piped.data(), c.piped.size()),
                  static_cast<ssize_t>(c.piped.size()));
        toolkit::ProgramRun run = set_up.finish();
        EXPECT_EQ(run.exit_code, 0) << run.output;
        EXPECT_EQ(drive.read("BBS/SYSOP.DAT"), c.sysop_after);
        EXPECT_EQ(drive.read("BBS/QDINIT.BAT"), "Tolva\r\n");
    }
}

// ---- the command line ---------------------------------------------------------------------

class CommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        e2e::lay_out_door_node(
            drive, {.door_file = toolkit::drop_file(whole_drop_file("John Doe", "Oslo")),
                    .old_clr = "old clr\r\n",
                    .old_bbs = "old bbs\r\n"});
        drive.write(node + "/QDINIT.BAT", "qd\r\n");
        drive.write("MARK.SH", "#!/bin/sh\ntouch '" + drive.host("RAN") + "'\nrm -f '" +
                                   drive.host("QD/DISPLAY") + "'/QDNOD1.*\n");
        chmod(drive.host("MARK.SH").c_str(), 0755);
    }
    toolkit::ProgramRun run(const std::string& program, const std::vector<std::string>& arguments) {
        return drive.run(program, node, "Typed Name\r", {"COMSPEC=C:\\MARK.SH"}, arguments);
    }
    e2e::Drive drive;
};

TEST_F(CommandLine, HelpVersionAndAnyOtherArgumentTouchNothing) {
    const std::string door_usage = "Usage: tolva [--help | --version]";
    const std::string setup_usage = "Usage: tolvacfg [--help | --version]";
    const std::string door_try = "Try 'tolva --help' for more information.";
    const std::string setup_try = "Try 'tolvacfg --help' for more information.";
    struct Case {
        const char* program;
        std::vector<std::string> arguments;
        int exit_code;
        const char* on;  // "stdout": usage or version there; "stderr": the wrong argument there
        std::string first_line, second_line;
    };
    // Good options answer on standard output with exit code 0, wrong ones on standard error with
    // 2. The first wrong argument is the one named: "--help -x -y" reports -x. An option that is
    // known but one too many, as in "--help --version", is called unexpected rather than unknown.
    const Case cases[] = {
        {"tolva", {"--help"}, 0, "stdout", door_usage, ""},
        {"tolva", {"-h"}, 0, "stdout", door_usage, ""},
        {"tolva",
         {"--version"},
         0,
         "stdout",
         "tolva " TOLVA_VERSION,
         "Copyright (c) the TOLVA developers"},
        {"tolvacfg", {"--help"}, 0, "stdout", setup_usage, ""},
        {"tolvacfg", {"-h"}, 0, "stdout", setup_usage, ""},
        {"tolvacfg",
         {"--version"},
         0,
         "stdout",
         "tolvacfg " TOLVA_VERSION,
         "Copyright (c) the TOLVA developers"},
        {"tolva", {"-x"}, 2, "stderr", "tolva: unknown option '-x'", door_try},
        {"tolva", {"/?"}, 2, "stderr", "tolva: unexpected argument '/?'", door_try},
        {"tolva", {"-v"}, 2, "stderr", "tolva: unknown option '-v'", door_try},
        {"tolva", {""}, 2, "stderr", "tolva: unexpected argument ''", door_try},
        {"tolva",
         {"--help", "--version"},
         2,
         "stderr",
         "tolva: unexpected argument '--version'",
         door_try},
        {"tolva", {"--help", "-x", "-y"}, 2, "stderr", "tolva: unknown option '-x'", door_try},
        {"tolva", {"-x", "--help"}, 2, "stderr", "tolva: unknown option '-x'", door_try},
        {"tolva", {"--HELP"}, 2, "stderr", "tolva: unknown option '--HELP'", door_try},
        {"tolvacfg", {"Sysop"}, 2, "stderr", "tolvacfg: unexpected argument 'Sysop'", setup_try},
        {"tolvacfg",
         {"--versions"},
         2,
         "stderr",
         "tolvacfg: unknown option '--versions'",
         setup_try},
    };
    for (const Case& c : cases) {
        std::string name = std::string(c.program) + " '" + c.arguments[0] + "'";
        SCOPED_TRACE(name);
        // Taken anew for each case, so a change is reported under the case that made it.
        std::map<std::string, std::string> before = snapshot(drive);
        toolkit::ProgramRun result = run(c.program, c.arguments);
        EXPECT_EQ(result.exit_code, c.exit_code);
        // The case names the stream that must carry the text; the other one must stay empty.
        const std::string& text = std::string(c.on) == "stdout" ? result.output : result.errors;
        const std::string& other = std::string(c.on) == "stdout" ? result.errors : result.output;
        size_t first_end = text.find('\n');
        EXPECT_EQ(text.substr(0, first_end), c.first_line) << text;
        if (!c.second_line.empty() && first_end != std::string::npos) {
            // The second line runs from just after the first LF up to the next. In "ab\ncd\n" the
            // LFs are at 2 and 5, so the length is 5 - 2 - 1 = 2, which gives "cd".
            EXPECT_EQ(text.substr(first_end + 1, text.find('\n', first_end + 1) - first_end - 1),
                      c.second_line)
                << text;
        }
        // The whole text is compared here, so a wrong argument may not bring the usage along.
        if (c.exit_code == 2) {
            EXPECT_EQ(text, c.first_line + "\n" + c.second_line + "\n") << "two lines, no usage";
        }
        EXPECT_EQ(other, "");
        EXPECT_EQ(text.find('\r'), std::string::npos) << "Linux text: lines end with LF";
        EXPECT_EQ(text.back(), '\n');
        EXPECT_EQ(snapshot(drive), before) << "a file changed";
        EXPECT_FALSE(drive.exists("RAN")) << "the interpreter ran";
    }
}

// The whole output is compared, down to the last LF, for all three programs; only the name at the
// front differs.
TEST_F(CommandLine, VersionIsTheNameTheCopyrightAndTheLicence) {
    for (const char* program : {"tolva", "tolvacfg", "doscmd"}) {
        SCOPED_TRACE(program);
        toolkit::ProgramRun result = run(program, {"--version"});
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(result.output, std::string(program) +
                                     " " TOLVA_VERSION
                                     "\nCopyright (c) the TOLVA developers\nLicense: MIT; this is "
                                     "free software: you are free to change and redistribute "
                                     "it.\n");
        EXPECT_EQ(result.errors, "");
    }
}

TEST_F(CommandLine, NoHelpLineIsWiderThan79Columns) {
    for (const char* program : {"tolva", "tolvacfg", "doscmd"}) {
        toolkit::ProgramRun help = run(program, {"--help"});
        EXPECT_EQ(help.exit_code, 0) << program;
        // Walks the text line by line, measuring each without its LF. A last line without one ends
        // at the text's end, and start then passes the size, which stops the loop. The width is
        // counted in bytes.
        size_t start = 0;
        while (start < help.output.size()) {
            size_t end = help.output.find('\n', start);
            if (end == std::string::npos) end = help.output.size();
            EXPECT_LE(end - start, 79u)
                << program << ": " << help.output.substr(start, end - start);
            start = end + 1;
        }
    }
}

TEST_F(CommandLine, TheUsageSaysWhatTheProgramDoesAndWhatItReads) {
    struct Case {
        const char* program;
        std::vector<std::string> facts;
    };
    const Case cases[] = {
        {"tolva",
         {"C:DOOR.SYS", "C:SYSOP.DAT", "QDNODn.CLR", "DOS_DRIVE_<L>", "COMSPEC", "\\COMMAND.COM",
          "doscmd", "--version", "\nSee tolva(1).\n"}},
        {"tolvacfg",
         {"SYSOP.DAT", "QDINIT.BAT", "DOS_DRIVE_<L>", "COMSPEC", "\\COMMAND.COM", "doscmd",
          "--version", "A break (Ctrl-C) at the prompt ends it with exit code 0",
          "\nSee tolvacfg(1).\n"}},
    };
    // Both on Linux: the exit code of a wrong argument and of the drive lock's wait.
    const std::string exit_codes =
        "Exit code: 0 when done, a run-time error's number after its report (53\n"
        "File not found, 62 Input past end of file ...), 255 for a start-up failure\n"
        "or an internal error.\n2 for an argument it does not take; 255 also when another "
        "run kept the\nlock of drive C for 10 seconds.\n";
    for (const Case& c : cases) {
        toolkit::ProgramRun help = run(c.program, {"--help"});
        for (const std::string& fact : c.facts)
            EXPECT_NE(help.output.find(fact), std::string::npos) << c.program << ": " << fact;
        EXPECT_NE(help.output.find(exit_codes), std::string::npos) << help.output;
        EXPECT_EQ(help.output.find("break") == std::string::npos, c.program == std::string("tolva"))
            << "only the set-up stops at a break: " << help.output;
        EXPECT_EQ(help.output.substr(help.output.size() - 5), "(1).\n") << help.output;
    }
}

TEST_F(CommandLine, WithoutArgumentsTheDoorStillRuns) {
    toolkit::ProgramRun result = run("tolva", {});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_TRUE(drive.exists("RAN")) << "the interpreter ran for the ERASE";
}

TEST_F(CommandLine, DoscmdSaysWhatItIs) {
    for (const char* option : {"--help", "-h"}) {
        SCOPED_TRACE(option);
        std::map<std::string, std::string> before = snapshot(drive);
        toolkit::ProgramRun result = drive.run("doscmd", node, "", {}, {option});
        EXPECT_EQ(result.exit_code, 0);
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(result.output.rfind("Usage: doscmd /C COMMAND\n", 0), 0u) << result.output;
        for (const char* fact : {"command interpreter", "COMSPEC", "ERASE", "DEL", "tolva"})
            EXPECT_NE(result.output.find(fact), std::string::npos) << fact;
        EXPECT_EQ(result.errors, "");
        EXPECT_EQ(snapshot(drive), before);
    }
}

// ---- host hints ---------------------------------------------------------------------------

class HostHints : public ::testing::Test {
protected:
    void SetUp() override { lay_out_node(); }
    // The node's files, laid out again after a case took one away.
    void lay_out_node() {
        e2e::lay_out_door_node(
            drive, {.door_file = toolkit::drop_file(whole_drop_file("John Doe", "Oslo"))});
    }
    e2e::Drive drive;
};

TEST_F(HostHints, OneLineOnStandardErrorSaysWhatToFix) {
    const std::string root = drive.root();
    const std::string doscmd = toolkit::build_path("doscmd");
    drive.write("PLAIN.COM", "#!/bin/sh\n");
    // The file exists but has no execute bit, which must give a different hint from a file that is
    // missing.
    chmod(drive.host("PLAIN.COM").c_str(), 0644);
    drive.make_directory("BBS");
    // output is a regular expression for matches(), while hint is compared as plain text, so paths
    // and backslashes need no escaping there.
    struct Case {
        const char* name;
        std::vector<std::string> environment;
        const char* remove;  // a file taken away first, or nullptr
        std::string output;  // pattern of standard output, which keeps its bytes
        int exit_code;
        std::string hint;  // all of standard error
    };
    // The exit code goes with the reported error: 68 for "Device unavailable", 53 for "File not
    // found", 5 for "Illegal function call", 76 for "Path not found". The advice follows the
    // cause: linking doscmd comes first when COMSPEC is not set, setting COMSPEC first when it is,
    // and no link is offered where its directory is missing.
    const Case cases[] = {
        {"the drive asked for has no mapping",
         {"DOS_DRIVE_C=", "DOS_DRIVE_D=" + root},
         nullptr,
         report("Device unavailable", "TOLVA   "),
         68,
         "tolva: drive C: not mapped to a host directory; set DOS_DRIVE_C to the directory "
         "that is its root\n"},
        {"the working directory lies outside every drive",
         {"DOS_DRIVE_C=" + root + "/BBS"},
         nullptr,
         report("File not found", "TOLVA   "),
         53,
         "tolva: C:\\SYSOP.DAT (" + root + "/BBS/SYSOP.DAT): no file SYSOP.DAT in " + root +
             "/BBS; the working directory " + root + "/" + node +
             " lies outside every mapped drive, so drive C stands at its root: run the program "
             "in a directory under a drive's root\n"},
        {"no interpreter at the default place",
         {},
         "COMMAND.COM",
         report("Illegal function call", "TOLVA   "),
         5,
         "tolva: command interpreter \\COMMAND.COM (" + root +
             "/COMMAND.COM, the default when COMSPEC is not set): no such file; link doscmd "
             "there (ln -s " +
             doscmd + " " + root + "/COMMAND.COM), or set COMSPEC to the DOS path of doscmd\n"},
        {"COMSPEC names a missing file",
         {"COMSPEC=C:\\NOSUCH.COM"},
         nullptr,
         report("Illegal function call", "TOLVA   "),
         5,
         "tolva: command interpreter C:\\NOSUCH.COM (" + root +
             "/NOSUCH.COM, from COMSPEC): no such file; set COMSPEC to the DOS path of doscmd, "
             "or link doscmd there (ln -s " +
             doscmd + " " + root + "/NOSUCH.COM)\n"},
        {"COMSPEC names a file that is no program",
         {"COMSPEC=C:\\PLAIN.COM"},
         nullptr,
         report("Illegal function call", "TOLVA   "),
         5,
         "tolva: command interpreter C:\\PLAIN.COM (" + root +
             "/PLAIN.COM, from COMSPEC): not an executable file; set COMSPEC to the DOS path "
             "of doscmd, or link doscmd there (ln -s " +
             doscmd + " " + root + "/PLAIN.COM)\n"},
        {"COMSPEC names a missing directory",
         {"COMSPEC=C:\\BIN\\DOSCMD"},
         nullptr,
         report("Illegal function call", "TOLVA   "),
         5,
         "tolva: command interpreter C:\\BIN\\DOSCMD (" + root +
             "/BIN/DOSCMD, from COMSPEC): no directory BIN in " + root +
             "; set COMSPEC to the DOS path of doscmd\n"},
        {"the drop file is missing",
         {},
         "NODE1/DOOR.SYS",
         report("File not found", "TOLVA   "),
         53,
         "tolva: C:\\NODE1\\DOOR.SYS (" + root + "/NODE1/DOOR.SYS): no file DOOR.SYS in " + root +
             "/NODE1; run the program in the directory that holds it\n"},
        {"the sysop file is missing",
         {},
         "NODE1/SYSOP.DAT",
         report("File not found", "TOLVA   "),
         53,
         "tolva: C:\\NODE1\\SYSOP.DAT (" + root + "/NODE1/SYSOP.DAT): no file SYSOP.DAT in " +
             root + "/NODE1; run the program in the directory that holds it\n"},
        {"the display directory is missing",
         {},
         "QD/DISPLAY",
         "(.|\r|\n)*" + report("Path not found", "TOLVA   "),
         76,
         "tolva: C:\\QD\\DISPLAY\\QDNOD1.CLR (" + root +
             "/QD/DISPLAY/QDNOD1.CLR): no directory DISPLAY in " + root +
             "/QD; create it, or set DOS_DRIVE_C to the directory that holds it\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.remove != nullptr) {
            // remove() takes away a link itself, not its target, and a directory only when it is
            // empty. The case that removes QD/DISPLAY therefore relies on the cases before it
            // having written no display file.
            ASSERT_EQ(std::remove(drive.host(c.remove).c_str()), 0);
        }
        toolkit::ProgramRun result = drive.run("tolva", node, "", c.environment);
        EXPECT_EQ(result.exit_code, c.exit_code);
        EXPECT_TRUE(matches(result.output, c.output)) << result.output;
        EXPECT_EQ(result.errors, c.hint);
        // Runs after every case, as the next one expects a complete node whether or not this one
        // took something away.
        lay_out_node();
        // A null remove becomes "" first, because a std::string must not be made from a null
        // pointer.
        if (std::string(c.remove ? c.remove : "") == "COMMAND.COM") {
            ASSERT_EQ(symlink(doscmd.c_str(), drive.host("COMMAND.COM").c_str()), 0);
        }
    }
}

// The same hint as the door's, but under the set-up's own name, and with the report naming its own
// module.
TEST_F(HostHints, TheSetUpNamesAMissingInterpreter) {
    drive.make_directory("BBS");
    ASSERT_EQ(std::remove(drive.host("COMMAND.COM").c_str()), 0);
    toolkit::ProgramRun result = drive.run("tolvacfg", "BBS", "Sysop\r");
    EXPECT_EQ(result.exit_code, 5);
    EXPECT_TRUE(matches(result.output, report("Illegal function call", "TOLVACFG")))
        << result.output;
    EXPECT_EQ(result.errors, "tolvacfg: command interpreter \\COMMAND.COM (" + drive.root() +
                                 "/COMMAND.COM, the default when COMSPEC is not set): no such "
                                 "file; link doscmd there (ln -s " +
                                 toolkit::build_path("doscmd") + " " + drive.root() +
                                 "/COMMAND.COM), or set COMSPEC to the DOS path of doscmd\n");
}

// Failures that are not the host's, and missing files that the program creates, say
// nothing on standard error.
TEST_F(HostHints, NoHintWithoutAHostCause) {
    struct Case {
        const char* name;
        const char* program;
        const char* directory;
        std::string input;
        std::string drop_file;
        int exit_code;
    };
    // Code 62 stands for input that ends too soon, whether a drop file of two lines or a typed
    // name without its line end. Both fail, yet standard error stays empty.
    const Case cases[] = {
        {"a record written into new display files", "tolva", "NODE1", "",
         toolkit::drop_file(whole_drop_file("John Doe", "Oslo")), 0},
        {"a drop file too short", "tolva", "NODE1", "", "COM1:\r\n38400\r\n", 62},
        {"the set-up creating sysop.dat and QDINIT.BAT", "tolvacfg", "BBS", "Sysop\r", "", 0},
        {"the set-up's input ending early", "tolvacfg", "BBS", "Sys", "", 62},
    };
    drive.make_directory("BBS");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty drop_file leaves the node's file as it is; the set-up cases run in BBS.
        if (!c.drop_file.empty()) drive.write(node + "/DOOR.SYS", c.drop_file);
        // Lets each set-up case create the file anew. The result is not checked, since in the
        // first cases there is nothing to remove.
        std::remove(drive.host("BBS/SYSOP.DAT").c_str());
        toolkit::ProgramRun result = drive.run(c.program, c.directory, c.input);
        EXPECT_EQ(result.exit_code, c.exit_code) << result.output;
        EXPECT_EQ(result.errors, "");
    }
}

}  // namespace
