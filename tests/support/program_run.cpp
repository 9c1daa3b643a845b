// Running programs for the tests (see program_run.h).
#include "support/program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <utility>

// Starts a program in a forked child with a prepared environment and chosen streams, then collects
// its output, exit status and running time. start_program builds the argument and environment
// arrays, opens the streams, forks, and hands the parent's descriptors to a RunningProgram, which
// owns them and the process. finish ends the input, waits within the time limit, reads back what
// was written and releases everything. A RunningProgram dropped before that kills and reaps its
// child, so each child is waited for on either path.
extern char** environ;

namespace toolkit {

namespace {

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Keeps the equals sign: "PATH=/bin" gives "PATH=", so PATH can't match PATHEXT. Without an equals
// sign, npos + 1 wraps to 0 and the name is empty.
std::string name_of(const std::string& entry) { return entry.substr(0, entry.find('=') + 1); }

bool named_in(const std::vector<std::string>& entries, const std::string& name) {
    for (const std::string& entry : entries)
        if (name_of(entry) == name) return true;
    return false;
}

std::vector<std::string> environment_of(const ProgramStart& start) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string text = *entry;
        // The DOS_DRIVE_ prefix drops the mappings of all drive letters, so those of the calling
        // shell don't reach the program. Names given in extra_environment are dropped too, so that
        // each appears once.
        if (starts_with(text, "DOS_DRIVE_") || starts_with(text, "COMSPEC=") ||
            starts_with(text, "PWD=") || named_in(start.extra_environment, name_of(text)))
            continue;
        environment.push_back(text);
    }
    if (!start.drive_c.empty() && !named_in(start.extra_environment, "DOS_DRIVE_C="))
        environment.push_back("DOS_DRIVE_C=" + start.drive_c);
    for (const std::string& entry : start.extra_environment) environment.push_back(entry);
    return environment;
}

// The pointers lead into the strings of words, which must stay alive and unchanged until execve
// has run. The closing null is how execve finds the end.
std::vector<char*> pointers_to(std::vector<std::string>& words) {
    std::vector<char*> pointers;
    for (std::string& word : words) pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return pointers;
}

// An unlinked temporary file holding bytes, read from its start.
int file_of(const std::string& bytes) {
    // An array and not a literal pointer, because mkstemp writes the chosen name over the X's.
    char pattern[] = "/tmp/tolva-stream-XXXXXX";
    int fd = mkstemp(pattern);
    if (fd < 0) throw std::runtime_error("mkstemp");
    unlink(pattern);
    if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("write");
    // The write left the offset at the end; without this the child would find its input empty.
    lseek(fd, 0, SEEK_SET);
    return fd;
}

// Reads until the end or an error. On a pipe the end comes only once every copy of the write end
// is closed.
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
    int captured = -1;         // the output file, read back by the parent
    int captured_errors = -1;  // the same for standard error
    int test_input = -1;       // the pipe's write end (pipe_input)
    int terminal = -1;         // the pseudo-terminal's master side (terminal)
};

void capture_output(StreamEnds& ends) {
    // One descriptor in two roles: the child gets a copy as its output, and the parent keeps the
    // original to read the file back.
    ends.output = ends.captured = file_of("");
    ends.errors = ends.captured_errors = file_of("");
}

StreamEnds open_streams(const ProgramStart& start) {
    StreamEnds ends;
    switch (start.streams) {
    case Streams::null_device:
        ends.input = open("/dev/null", O_RDONLY);
        ends.output = open("/dev/null", O_WRONLY);
        ends.errors = open("/dev/null", O_WRONLY);
        return ends;
    case Streams::files:
        ends.input = file_of(start.input);
        capture_output(ends);
        return ends;
    case Streams::pipe_input: {
        int pipe_ends[2];
        // Close-on-exec keeps the write end out of the started program. If it held a copy, its own
        // input would never end after close_input. The read end still arrives, because the dup2
        // copy on handle 0 doesn't carry the flag.
        if (pipe2(pipe_ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        ends.input = pipe_ends[0];
        ends.test_input = pipe_ends[1];
        capture_output(ends);
        return ends;
    }
    case Streams::terminal: {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(start.terminal_columns);
        size.ws_row = static_cast<unsigned short>(start.terminal_rows);
        int slave = -1;
        if (openpty(&ends.terminal, &slave, nullptr, nullptr, &size) != 0)
            throw std::runtime_error("openpty");
        fcntl(ends.terminal, F_SETFD, FD_CLOEXEC);
        ends.input = ends.output = ends.errors = slave;
        return ends;
    }
    case Streams::broken_pipe: break;
    }
    ends.input = file_of(start.input);
    ends.errors = open("/dev/null", O_WRONLY);
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) throw std::runtime_error("pipe");
    close(pipe_ends[0]);  // nobody will ever read what the program writes
    ends.output = pipe_ends[1];
    return ends;
}

// Closes what only the child needs and keeps the captured files. With a terminal all three are the
// same descriptor, say 5, 5, 5, and it is closed once: a second close could hit a descriptor
// opened meanwhile under that number.
void close_child_ends(const StreamEnds& ends) {
    int closed[3] = {-1, -1, -1};
    int count = 0;
    for (int fd : {ends.input, ends.output, ends.errors}) {
        if (fd < 0 || fd == ends.captured || fd == ends.captured_errors) continue;
        bool seen = false;
        for (int i = 0; i < count; ++i) seen = seen || closed[i] == fd;
        if (seen) continue;
        close(fd);
        closed[count++] = fd;
    }
}

double now_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Everything the terminal's master side has to give within wait_ms.
void read_terminal(int terminal, std::string& into, int wait_ms) {
    char buffer[4096];
    for (;;) {
        pollfd ready{terminal, POLLIN, 0};
        // The wait starts afresh for each block, so wait_ms is the length of silence that ends the
        // reading, not a total.
        if (poll(&ready, 1, wait_ms) <= 0) return;
        ssize_t got = read(terminal, buffer, sizeof buffer);
        if (got <= 0) return;
        into.append(buffer, static_cast<size_t>(got));
    }
}

void close_if_open(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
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
        // Gives 0 while the child still runs, so only a match or a negative result ends the loop
        // here.
        pid_t done = waitpid(child, status, WNOHANG);
        if (done == child) return true;
        if (done < 0) return false;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            // Reaps the killed child so that no zombie stays behind; status then shows SIGKILL.
            waitpid(child, status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The members start at -1, so the release inside the assignment has nothing to end or close.
RunningProgram::RunningProgram(RunningProgram&& other) noexcept { *this = std::move(other); }

RunningProgram& RunningProgram::operator=(RunningProgram&& other) noexcept {
    if (this == &other) return *this;
    // A program this object already holds is killed and reaped before the new one is taken over.
    release();
    // Leaves -1 behind in other, so its destructor neither kills the moved child nor closes its
    // descriptors.
    pid_ = std::exchange(other.pid_, -1);
    input_ = std::exchange(other.input_, -1);
    terminal_ = std::exchange(other.terminal_, -1);
    captured_ = std::exchange(other.captured_, -1);
    captured_errors_ = std::exchange(other.captured_errors_, -1);
    time_limit_seconds_ = other.time_limit_seconds_;
    started_at_ = other.started_at_;
    return *this;
}

RunningProgram::~RunningProgram() { release(); }

void RunningProgram::release() {
    // The test matters: kill with -1 would signal every process the user may signal.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
    for (int* fd : {&input_, &terminal_, &captured_, &captured_errors_}) close_if_open(*fd);
}

void RunningProgram::close_input() { close_if_open(input_); }

std::string RunningProgram::output_so_far() const {
    std::string bytes;
    if (captured_ < 0) return bytes;
    char buffer[4096];
    off_t at = 0;
    ssize_t got;
    // The child's output shares one file offset with captured_. pread leaves that offset alone,
    // where lseek and read would make the running program write in the wrong place.
    while ((got = pread(captured_, buffer, sizeof buffer, at)) > 0) {
        bytes.append(buffer, static_cast<size_t>(got));
        at += got;
    }
    return bytes;
}

ProgramRun RunningProgram::finish() {
    ProgramRun result;
    // Also the answer to a second finish, since the first sets pid_ to -1.
    if (pid_ <= 0) return result;
    // Comes before the wait: a program that reads its input to the end would otherwise not finish.
    close_input();
    int status = 0;
    bool ended = false;
    if (terminal_ >= 0) {
        double deadline = started_at_ + time_limit_seconds_;
        for (;;) {
            // The terminal is emptied during the wait because its buffer is limited, and a program
            // that fills it blocks in its write.
            read_terminal(terminal_, result.output, 20);
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                ended = true;
                break;
            }
            if (time_limit_seconds_ > 0 && now_seconds() > deadline) break;
        }
        if (!ended) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        read_terminal(terminal_, result.output, 50);  // what it sent just before it ended
    } else {
        // The limit counts from the start, not from this call: with a limit of 10 and 3.7 seconds
        // gone, 7 are left. The minimum is 1 because wait_for_child takes 0 as no limit.
        int left =
            time_limit_seconds_ == 0
                ? 0
                : std::max(1, time_limit_seconds_ - static_cast<int>(now_seconds() - started_at_));
        ended = wait_for_child(pid_, left, &status);
    }
    // The child is reaped and its number may be reused, so release below must not signal it.
    pid_ = -1;
    result.seconds = now_seconds() - started_at_;
    result.timed_out = !ended;
    result.exit_code = ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    // Appends because terminal output is already there; in that mode captured_ is -1 and adds
    // nothing.
    result.output += output_so_far();
    if (captured_errors_ >= 0) {
        lseek(captured_errors_, 0, SEEK_SET);
        result.errors = rest_of(captured_errors_);
    }
    release();
    return result;
}

RunningProgram start_program(const ProgramStart& start) {
    std::vector<std::string> environment = environment_of(start);
    std::vector<char*> envp = pointers_to(environment);
    std::vector<std::string> words = {start.program};
    words.insert(words.end(), start.arguments.begin(), start.arguments.end());
    std::vector<char*> argv = pointers_to(words);
    StreamEnds ends = open_streams(start);
    bool on_terminal = start.streams == Streams::terminal;

    RunningProgram running;
    running.started_at_ = now_seconds();
    pid_t child = fork();
    if (child == 0) {
        setsid();  // a session of its own: no controlling terminal but its own pty
        // Needs the setsid above: only a session leader without a controlling terminal can take
        // one.
        if (on_terminal) ioctl(ends.input, TIOCSCTTY, 0);
        // An ignored signal stays ignored across execve, so a test that ignores SIGPIPE would
        // otherwise pass that on.
        signal(SIGPIPE, SIG_DFL);
        dup2(ends.input, 0);
        dup2(ends.output, 1);
        dup2(ends.errors, 2);
        // _exit skips the exit handlers and stdio buffers copied from the test. Code 126 means the
        // directory could not be entered, 127 that the program could not be started.
        if (chdir(start.working_directory.c_str()) != 0) _exit(126);
        execve(start.program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close_child_ends(ends);
    running.pid_ = child;
    running.input_ = ends.test_input;
    running.terminal_ = ends.terminal;
    running.captured_ = ends.captured;
    running.captured_errors_ = ends.captured_errors;
    running.time_limit_seconds_ = start.time_limit_seconds;
    return running;
}

ProgramRun run_program(const ProgramStart& start) { return start_program(start).finish(); }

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
    // The parent's own write end has to go first, or rest_of would wait for ever. Reading comes
    // before waitpid so that a child writing more than the pipe holds can't block.
    close(ends[1]);
    std::string got = rest_of(ends[0]);
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return got;
}

}  // namespace toolkit
