// Running programs for the tests: a built program (or any host program) started with drive
// C mapped to a temporary drive, its own standard input and output and no controlling
// terminal; and a piece of the test itself run in a child whose standard output is a pipe.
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
// with Streams::files, else /dev/null.
enum class Streams {
    files,        // input: a file of the given bytes; output: a file, read back afterwards
    null_device,  // both /dev/null
    broken_pipe,  // input as for files; output: a pipe whose read end is already closed
};

struct ProgramStart {
    std::string program;                         // host path
    std::vector<std::string> arguments;          // after the program's name in its argv
    std::string drive_c;                         // host directory mapped as drive C
    std::string working_directory;               // host path
    std::string input;                           // standard input (Streams::files, broken_pipe)
    std::vector<std::string> extra_environment;  // "NAME=value" after the usual entries;
                                                 // its own DOS_DRIVE_C replaces drive_c
    Streams streams = Streams::files;
    int time_limit_seconds = 0;  // killed after that long; 0: no limit
};

struct ProgramRun {
    int exit_code = -1;  // -1 when the program did not exit normally
    std::string output;  // everything on standard output (Streams::files)
    std::string errors;  // everything on standard error (Streams::files)
    int signal = 0;      // the signal that ended the program, 0 when it exited
};

// Runs the program in a new session, with the test's environment less its DOS_DRIVE_,
// COMSPEC and PWD entries, plus DOS_DRIVE_C and the extra entries; SIGPIPE at its default.
ProgramRun run_program(const ProgramStart& start);

// Waits for the child, killed after time_limit_seconds (0: no limit); true when it ended
// by itself.
bool wait_for_child(pid_t child, int time_limit_seconds, int* status);

// Runs body in a child whose standard output is a pipe; gives back what it wrote and
// its exit code (-1 when it did not exit normally).
std::string output_of_child(const std::function<void()>& body, int* exit_code);

}  // namespace toolkit
