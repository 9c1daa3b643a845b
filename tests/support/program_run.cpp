// Running programs for the tests (see program_run.h).
#include "support/program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace toolkit {

namespace {

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

std::vector<std::string> environment_of(const ProgramStart& start) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string text = *entry;
        if (starts_with(text, "DOS_DRIVE_") || starts_with(text, "COMSPEC=") ||
            starts_with(text, "PWD="))
            continue;
        environment.push_back(text);
    }
    bool own_drive_c = false;
    for (const std::string& entry : start.extra_environment)
        own_drive_c = own_drive_c || starts_with(entry, "DOS_DRIVE_C=");
    if (!own_drive_c) environment.push_back("DOS_DRIVE_C=" + start.drive_c);
    for (const std::string& entry : start.extra_environment) environment.push_back(entry);
    return environment;
}

std::vector<char*> pointers_to(std::vector<std::string>& words) {
    std::vector<char*> pointers;
    for (std::string& word : words) pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return pointers;
}

// An unlinked temporary file holding bytes, read from its start.
int file_of(const std::string& bytes) {
    char pattern[] = "/tmp/tolva-stream-XXXXXX";
    int fd = mkstemp(pattern);
    if (fd < 0) throw std::runtime_error("mkstemp");
    unlink(pattern);
    if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("write");
    lseek(fd, 0, SEEK_SET);
    return fd;
}

std::string rest_of(int fd) {
    std::string bytes;
    char buffer[4096];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, size_t(got));
    return bytes;
}

// The child's standard input and output, and the ends the parent keeps.
struct StreamEnds {
    int input = -1;
    int output = -1;
    int errors = -1;
    int captured = -1;         // the output file, read back by the parent (Streams::files)
    int captured_errors = -1;  // the same for standard error
};

StreamEnds open_streams(const ProgramStart& start) {
    StreamEnds ends;
    if (start.streams == Streams::null_device) {
        ends.input = open("/dev/null", O_RDONLY);
        ends.output = open("/dev/null", O_WRONLY);
        ends.errors = open("/dev/null", O_WRONLY);
        return ends;
    }
    ends.input = file_of(start.input);
    if (start.streams == Streams::files) {
        ends.output = ends.captured = file_of("");
        ends.errors = ends.captured_errors = file_of("");
        return ends;
    }
    ends.errors = open("/dev/null", O_WRONLY);
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) throw std::runtime_error("pipe");
    close(pipe_ends[0]);  // nobody will ever read what the program writes
    ends.output = pipe_ends[1];
    return ends;
}

}  // namespace

std::string build_path(const std::string& name) { return std::string(BUILD_DIR) + "/" + name; }

void link_interpreter(const std::string& drive_root) {
    if (symlink(build_path("doscmd").c_str(), (drive_root + "/COMMAND.COM").c_str()) != 0)
        throw std::runtime_error("symlink COMMAND.COM");
}

bool wait_for_child(pid_t child, int time_limit_seconds, int* status) {
    if (time_limit_seconds == 0) return waitpid(child, status, 0) == child;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(time_limit_seconds);
    for (;;) {
        pid_t done = waitpid(child, status, WNOHANG);
        if (done == child) return true;
        if (done < 0) return false;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

ProgramRun run_program(const ProgramStart& start) {
    std::vector<std::string> environment = environment_of(start);
    std::vector<char*> envp = pointers_to(environment);
    std::vector<std::string> words = {start.program};
    words.insert(words.end(), start.arguments.begin(), start.arguments.end());
    std::vector<char*> argv = pointers_to(words);
    StreamEnds ends = open_streams(start);

    pid_t child = fork();
    if (child == 0) {
        setsid();  // no controlling terminal
        signal(SIGPIPE, SIG_DFL);
        dup2(ends.input, 0);
        dup2(ends.output, 1);
        dup2(ends.errors, 2);
        if (chdir(start.working_directory.c_str()) != 0) _exit(126);
        execve(start.program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    ProgramRun result;
    bool ended = child > 0 && wait_for_child(child, start.time_limit_seconds, &status);
    if (ended || WIFSIGNALED(status)) {  // killed at the time limit: SIGKILL
        result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    if (ends.captured >= 0) {
        lseek(ends.captured, 0, SEEK_SET);
        result.output = rest_of(ends.captured);
        lseek(ends.captured_errors, 0, SEEK_SET);
        result.errors = rest_of(ends.captured_errors);
    }
    close(ends.input);
    close(ends.output);
    close(ends.errors);
    return result;
}

std::string output_of_child(const std::function<void()>& body, int* exit_code) {
    int ends[2];
    if (pipe(ends) != 0) throw std::runtime_error("pipe");
    pid_t child = fork();
    if (child == 0) {
        dup2(ends[1], 1);
        close(ends[0]);
        close(ends[1]);
        body();
        _exit(0);
    }
    close(ends[1]);
    std::string got = rest_of(ends[0]);
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return got;
}

}  // namespace toolkit
