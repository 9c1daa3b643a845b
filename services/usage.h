// The command line: both programs take no arguments; a request for the usage or the
// version is answered, and the program frame ends the run before anything else is touched.
#pragma once
#include <stdint.h>

// What the command line asked, once answered: the run goes on, or the program frame ends
// it with the exit code.
struct CommandLineAnswer {
    bool run;           // a plain run: nothing was written
    uint8_t exit_code;  // else 0 after the usage or the version, 2 after a wrong argument
};

// Answers what the command line asks (pc::command_request) for the program with this
// module name and these lines of its own usage (what it does and reads, ending with
// nullptr): nothing for a plain run; otherwise writes the usage or the version, or names
// the wrong argument on standard error.
CommandLineAnswer answer_command_line(const char (&module_name)[9],
                                      const char* const* program_lines);
