// A built program on a pseudo-terminal of its own, read until it ends.
#include "e2e/pty_program.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace e2e {

namespace {

// Reads what is there within wait_ms; false when nothing came.
bool read_some(int master, int wait_ms, std::string* output) {
    pollfd wait{master, POLLIN, 0};
    // A timeout and a failed poll both count as nothing read, so the caller simply tries again or
    // stops.
    if (poll(&wait, 1, wait_ms) <= 0) return false;
    char buffer[4096];
    ssize_t n = read(master, buffer, sizeof buffer);
    // On Linux, reading the master fails once no slave end is open, so the program's end arrives
    // here as an error, not as 0 bytes.
    if (n <= 0) return false;
    output->append(buffer, static_cast<size_t>(n));
    return true;
}

[[noreturn]] void start_child(const PtyStart& start, int slave) {
    // Only a session leader without a terminal can take one as its controlling terminal, so setsid
    // must come before the ioctl.
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    for (int fd = 0; fd <= 2; ++fd) dup2(slave, fd);
    if (slave > 2) close(slave);
    // _exit, unlike exit, does not flush the stdio buffers copied from the parent or run its exit
    // handlers.
    if (chdir(start.working_directory.c_str()) != 0) _exit(126);
    std::vector<char*> environment;
    for (const std::string& entry : start.environment)
        environment.push_back(const_cast<char*>(entry.c_str()));
    environment.push_back(nullptr);
    execle(start.program.c_str(), start.program.c_str(), static_cast<char*>(nullptr),
           environment.data());
    _exit(127);
}

}  // namespace

PtyRun run_on_pty(const PtyStart& start) {
    PtyRun run;
    winsize size{};
    size.ws_col = static_cast<unsigned short>(start.width);
    size.ws_row = static_cast<unsigned short>(start.height);
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return run;
    pid_t child = fork();
    if (child == 0) {
        close(master);
        start_child(start, slave);
    }
    // While the parent held a slave end open, the master would never report that the program had
    // closed its own.
    close(slave);
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(start.time_limit_seconds);
    size_t queries_answered = 0;
    bool keys_typed = start.keys.empty();
    int status = 0;
    for (;;) {
        read_some(master, 20, &run.output);
        if (!start.position_answer.empty()) {
            // Counts from the start of the whole output each round, so a query split between two
            // reads is still found; queries_answered keeps it from being answered twice.
            size_t queries = 0;
            for (size_t at = run.output.find("\x1b[6n"); at != std::string::npos;
                 at = run.output.find("\x1b[6n", at + 1))
                ++queries;
            for (; queries_answered < queries; ++queries_answered)
                if (write(master, start.position_answer.data(), start.position_answer.size()) < 0)
                    break;
        }
        if (!keys_typed && run.output.find(start.keys_after) != std::string::npos) {
            keys_typed = write(master, start.keys.data(), start.keys.size()) >= 0;
        }
        if (waitpid(child, &status, WNOHANG) == child) {
            run.exited = WIFEXITED(status);
            run.exit_code = run.exited ? WEXITSTATUS(status) : -1;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            // Reaps the killed child. run.exited stays false, which marks the time limit.
            waitpid(child, &status, 0);
            break;
        }
    }
    while (read_some(master, 50, &run.output)) {}  // what it sent just before it ended
    close(master);
    return run;
}

}  // namespace e2e
