// The built programs with standard output a pipe whose reader has gone: a failing
// standard output is ignored, so every run still takes its end sequence (channels written
// out and closed) and ends with exit code 0 instead of being killed by SIGPIPE; the
// command interpreter is started with SIGPIPE as the program found it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/door_files.h"
#include "e2e/drive.h"

namespace {

const std::string directory = "BBS";  // the working directory of every run

struct BrokenPipeRun {
    int exit_code = -1;  // -1 when the program did not exit normally
    int signal = 0;      // the signal that ended it, 0 when it exited
};

// Runs a built program on the drive like e2e::Drive::run, but with standard output the
// write end of a pipe whose read end is already closed, and SIGPIPE at its default.
BrokenPipeRun run_with_broken_stdout(const e2e::Drive& drive, const std::string& program,
                                     const std::string& input,
                                     const std::vector<std::string>& extra_environment = {}) {
    toolkit::ProgramStart start;
    start.program = toolkit::build_path(program);
    start.drive_c = drive.root();
    start.working_directory = drive.host(directory);
    start.input = input;
    start.extra_environment = extra_environment;
    start.streams = toolkit::Streams::broken_pipe;
    toolkit::ProgramRun run = toolkit::run_program(start);
    return {run.exit_code, run.signal};
}

std::string drop_file(const std::string& caller) {
    return toolkit::drop_file(caller, "Oslo, Norway");
}

class BrokenStandardOutput : public ::testing::Test {
protected:
    void SetUp() override { drive.make_directory(directory); }
    e2e::Drive drive;
};

// The door without a sysop file, whatever it writes first: ended by its error, not by
// SIGPIPE.
TEST_F(BrokenStandardOutput, TheDoorWithoutASysopFileEndsWith53) {
    struct Case {
        const char* name;
        std::vector<std::string> environment;
    };
    const Case cases[] = {
        {"the report of 53 \"File not found\" first", {}},
        // Written before the handlers are taken, by the first calls of the run.
        {"NO87's text first", {"NO87=No coprocessor"}},
    };
    drive.write(directory + "/DOOR.SYS", drop_file("John Doe"));
    for (const Case& c : cases) {
        BrokenPipeRun run = run_with_broken_stdout(drive, "tolva", "", c.environment);
        EXPECT_EQ(run.signal, 0) << c.name;
        EXPECT_EQ(run.exit_code, 53) << c.name;
    }
}

// The screen report comes after the display files are closed; the run still ends normally.
TEST_F(BrokenStandardOutput, TheDoorWritesTheRecordAndEndsWithZero) {
    drive.make_directory(toolkit::display_directory);
    drive.write(directory + "/SYSOP.DAT", e2e::sysop_line);
    drive.write(directory + "/DOOR.SYS", drop_file("John Doe"));
    BrokenPipeRun run = run_with_broken_stdout(drive, "tolva", "");
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_code, 0);
    std::string record = drive.read(e2e::clr);
    EXPECT_NE(record.find("NODE 1:John Doe   From:Oslo   COM1:14400\r\n"), std::string::npos)
        << record;
    EXPECT_EQ(drive.read(e2e::bbs), record);
}

// The prompt goes to the broken output while sysop.dat is open; its text still arrives.
TEST_F(BrokenStandardOutput, TheSetUpStoresTheName) {
    struct Case {
        const char* name;
        bool batch_read_only;
        std::string batch_after;
        int exit_code;
    };
    const Case cases[] = {
        {"and the start line", false, "qd\r\nTolva\r\n", 0},
        // 75 on the batch file while the name waits in sysop.dat's buffer: the report
        // fails to reach anybody, and the end sequence still writes the name out.
        {"though the read-only batch file fails", true, "qd\r\n", 75},
    };
    for (const Case& c : cases) {
        e2e::Drive fresh;
        fresh.make_directory(directory);
        fresh.write(directory + "/QDINIT.BAT", "qd\r\n");
        if (c.batch_read_only) fresh.make_read_only(directory + "/QDINIT.BAT");
        BrokenPipeRun run = run_with_broken_stdout(fresh, "tolvacfg", "Sysop\r");
        EXPECT_EQ(run.signal, 0) << c.name;
        EXPECT_EQ(run.exit_code, c.exit_code) << c.name;
        EXPECT_EQ(fresh.read(directory + "/SYSOP.DAT"), "Sysop\r\n") << c.name;
        EXPECT_EQ(fresh.read(directory + "/QDINIT.BAT"), c.batch_after) << c.name;
    }
}

// The interpreter notes its own ignored signals (SigIgn of /proc), then does the ERASE.
TEST_F(BrokenStandardOutput, TheInterpreterGetsSigpipeAsTheProgramFoundIt) {
    drive.write("SHOWSIG.COM", "#!/bin/sh\ngrep SigIgn /proc/$$/status > SIGIGN.TXT\nexec '" +
                                   toolkit::build_path("doscmd") + "' \"$@\"\n");
    chmod(drive.host("SHOWSIG.COM").c_str(), 0755);
    BrokenPipeRun run =
        run_with_broken_stdout(drive, "tolvacfg", "Sysop\r", {"COMSPEC=C:\\SHOWSIG.COM"});
    EXPECT_EQ(run.exit_code, 0);
    std::string line = drive.read(directory + "/SIGIGN.TXT");
    ASSERT_EQ(line.rfind("SigIgn:", 0), 0u) << line;
    unsigned long long ignored = std::strtoull(line.c_str() + 7, nullptr, 16);
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << "SIGPIPE ignored in the child: " << line;
    EXPECT_EQ(drive.read(directory + "/SYSOP.DAT"), "Sysop\r\n");
}

}  // namespace
