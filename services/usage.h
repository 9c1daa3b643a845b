// The command line: a request for the usage or the version is answered, and the program
// frame ends the run before anything else is touched; a program with switches of its own
// reads them right after, through the calls below, and a wrong one ends the run there too.
#pragma once
#include <stdint.h>

// The exit code after a wrong argument or switch.
constexpr uint8_t wrong_arguments_exit_code = 2;

// What the command line asked, once answered: the run goes on, or the program frame ends
// it with the exit code.
struct CommandLineAnswer {
    bool run;           // a plain run, or the program's switches read: nothing was written
    uint8_t exit_code;  // else 0 after the usage or the version, 2 after a wrong argument
};

// The program's own reading of its switches; nullptr for a program that takes none.
using SwitchReader = void (*)();

// Answers what the command line asks (pc::command_request) for the program with this
// module name and these lines of its own usage (what it does and reads, ending with
// nullptr): writes the usage or the version; otherwise a program with switches reads
// them, and one without goes on for a plain run or names the wrong argument on standard
// error.
CommandLineAnswer answer_command_line(const char (&module_name)[9],
                                      const char* const* program_lines,
                                      SwitchReader read_switches = nullptr);

// For the switch reader: the program's arguments (nullptr past the last), whose texts
// live for the run, and what the host's command line takes besides "-X".
const char* command_argument(uint16_t index);
bool host_takes_slash_switches();  // "/X" as well
bool host_takes_long_options();    // "--name=value" and "--name value"

// The line "<program>: " before, the argument (cut short when long) and after on standard
// error, then the host's lines on where the usage is (the frame's reject_argument ends the
// run after it).
void report_wrong_argument(const char* before, const char* argument, const char* after);

// The host's hint line of this run goes to the host file host_path instead of standard
// error (a host that takes long options); false when the file cannot be opened so.
bool send_host_hints_to(const char* host_path);
