// The built programs with standard output a pipe whose reader has gone: a failing
// standard output is ignored, so every run still takes its end sequence (channels written
// out and closed) and ends with exit code 0 instead of being killed by SIGPIPE; the
// command interpreter is started with SIGPIPE as the program found it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/door_files.h"
#include "e2e/drive.h"

extern char** environ;

namespace {

const std::string directory = "BBS";   // the working directory of every run

struct BrokenPipeRun {
    int exit_code = -1;   // -1 when the program did not exit normally
    int signal = 0;       // the signal that ended it, 0 when it exited
};

// Runs a built program on the drive like e2e::Drive::run, but with standard output the
// write end of a pipe whose read end is already closed, and SIGPIPE at its default.
BrokenPipeRun run_with_broken_stdout(const e2e::Drive& drive, const std::string& program,
                                     const std::string& input,
                                     const std::vector<std::string>& extra_environment = {}) {
    char in_pattern[] = "/tmp/tolva-in-XXXXXX";
    int in_fd = mkstemp(in_pattern);
    EXPECT_GE(in_fd, 0);
    EXPECT_EQ(write(in_fd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    lseek(in_fd, 0, SEEK_SET);
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    close(ends[0]);   // nobody will ever read what the program writes

    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string text = *entry;
        if (text.rfind("DOS_DRIVE_", 0) == 0 || text.rfind("COMSPEC=", 0) == 0) continue;
        environment.push_back(text);
    }
    environment.push_back("DOS_DRIVE_C=" + drive.root());
    for (const std::string& entry : extra_environment) environment.push_back(entry);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string path = e2e::build_path(program);
    std::string working = drive.host(directory);

    pid_t child = fork();
    if (child == 0) {
        setsid();   // no controlling terminal: the display is nobody's
        signal(SIGPIPE, SIG_DFL);
        dup2(in_fd, 0);
        dup2(ends[1], 1);
        int null_fd = open("/dev/null", O_WRONLY);
        dup2(null_fd, 2);
        if (chdir(working.c_str()) != 0) _exit(126);
        char* argv[] = {path.data(), nullptr};
        execve(path.c_str(), argv, envp.data());
        _exit(127);
    }
    close(ends[1]);
    close(in_fd);
    unlink(in_pattern);
    int status = 0;
    waitpid(child, &status, 0);
    BrokenPipeRun result;
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
}

std::string drop_file(const std::string& caller) {
    return e2e::drop_file(caller, "Oslo, Norway");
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
    drive.make_directory("QD/DISPLAY");
    drive.write(directory + "/SYSOP.DAT", "Sysop Sam\r\n");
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
                                   e2e::build_path("doscmd") + "' \"$@\"\n");
    chmod(drive.host("SHOWSIG.COM").c_str(), 0755);
    BrokenPipeRun run = run_with_broken_stdout(drive, "tolvacfg", "Sysop\r",
                                               {"COMSPEC=C:\\SHOWSIG.COM"});
    EXPECT_EQ(run.exit_code, 0);
    std::string line = drive.read(directory + "/SIGIGN.TXT");
    ASSERT_EQ(line.rfind("SigIgn:", 0), 0u) << line;
    unsigned long long ignored = std::strtoull(line.c_str() + 7, nullptr, 16);
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << "SIGPIPE ignored in the child: " << line;
    EXPECT_EQ(drive.read(directory + "/SYSOP.DAT"), "Sysop\r\n");
}

}  // namespace
