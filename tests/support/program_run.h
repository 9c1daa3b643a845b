// Running programs for the tests: a built program (or any host program) started with drive
// C mapped to a temporary drive, its own standard input and output (files, a pipe the test
// writes, or a pseudo-terminal), waited for at once or later; and a piece of the test
// itself run in a child whose standard output is a pipe.
#pragma once
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace toolkit {

// Host path of a program of the native build ("tolva", "doscmd").
std::string build_path(const std::string& name);
// Links the build's stand-in interpreter (doscmd) as COMMAND.COM in a drive's root.
void link_interpreter(const std::string& drive_root);

// What the program's standard input and output are; standard error is a file read back
// with Streams::files and pipe_input, else /dev/null (terminal: the terminal).
enum class Streams {
    files,        // input: a file of the given bytes; output: a file, read back afterwards
    null_device,  // both /dev/null
    broken_pipe,  // input as for files; output: a pipe whose read end is already closed
    pipe_input,   // input: a pipe the test writes (RunningProgram::input); output: files
    terminal,     // a new pseudo-terminal is the controlling terminal and all three
                  // handles; the test reads and writes its other side
};

struct ProgramStart {
    std::string program;                         // host path
    std::vector<std::string> arguments;          // after the program's name in its argv
    std::string drive_c;                         // host directory mapped as drive C; "": none
    std::string working_directory;               // host path
    std::string input;                           // standard input (Streams::files, broken_pipe)
    std::vector<std::string> extra_environment;  // "NAME=value", each replacing the entry of
                                                 // that name (its own DOS_DRIVE_C: drive_c)
    Streams streams = Streams::files;
    int time_limit_seconds = 0;  // killed after that long from its start; 0: no limit
    int terminal_columns = 80;   // the size of the pseudo-terminal (Streams::terminal)
    int terminal_rows = 25;
};

struct ProgramRun {
    int exit_code = -1;      // -1 when the program did not exit normally
    std::string output;      // everything on standard output (files, pipe_input), or
                             // everything sent to the terminal (terminal)
    std::string errors;      // everything on standard error (files, pipe_input)
    int signal = 0;          // the signal that ended the program, 0 when it exited
    bool timed_out = false;  // killed at the time limit
    double seconds = 0;      // from its start to its end
};

// A program started and not yet waited for. finish() waits for it; a program never
// finished is killed and waited for when this goes.
class RunningProgram {
public:
    RunningProgram() = default;
    RunningProgram(RunningProgram&& other) noexcept;
    RunningProgram& operator=(RunningProgram&& other) noexcept;
    ~RunningProgram();

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // The write end of standard input (pipe_input), -1 once closed; the test's side of
    // the terminal (terminal).
    int input() const { return input_; }
    int terminal() const { return terminal_; }
    void close_input();
    // What the program has written to standard output so far (files, pipe_input).
    std::string output_so_far() const;
    // Waits for the end (killed at the time limit) and gives back what it left.
    ProgramRun finish();

private:
    friend RunningProgram start_program(const ProgramStart& start);
    pid_t pid_ = -1;
    int input_ = -1;
    int terminal_ = -1;
    int captured_ = -1;  // the files of standard output and error, read back at the end
    int captured_errors_ = -1;
    int time_limit_seconds_ = 0;
    double started_at_ = 0;
    void release();
};

// Starts the program in a new session, with the test's environment less its DOS_DRIVE_,
// COMSPEC and PWD entries, plus DOS_DRIVE_C and the extra entries; SIGPIPE at its default.
RunningProgram start_program(const ProgramStart& start);
// start_program, then finish.
ProgramRun run_program(const ProgramStart& start);

// Waits for the child, killed after time_limit_seconds (0: no limit); true when it ended
// by itself.
bool wait_for_child(pid_t child, int time_limit_seconds, int* status);

// Runs body in a child whose standard output is a pipe; gives back what it wrote and
// its exit code (-1 when it did not exit normally).
std::string output_of_child(const std::function<void()>& body, int* exit_code);

}  // namespace toolkit
