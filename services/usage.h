// The command line: a request for the usage or the version is answered and ends the
// program before anything else is touched; a program with switches of its own reads them
// right after, through the calls below, and a wrong one ends the program there too.
#pragma once
#include <stdint.h>

// The program's own reading of its switches; nullptr for a program that takes none.
using SwitchReader = void (*)();

// Answers what the command line asks (pc::command_request) for the program with this
// module name and these lines of its own usage (what it does and reads, ending with
// nullptr): writes the usage or the version and ends with 0; otherwise a program with
// switches reads them and returns, and one without returns for a plain run or names the
// wrong argument on standard error and ends with 2.
void answer_command_line(const char (&module_name)[9], const char* const* program_lines,
                         SwitchReader read_switches = nullptr);

// For the switch reader: the program's arguments (nullptr past the last), whose texts
// live for the run, and what the host's command line takes besides "-X".
const char* command_argument(uint16_t index);
bool host_takes_slash_switches();  // "/X" as well
bool host_takes_long_options();    // "--name=value" and "--name value"

// Ends the program with exit code 2, nothing touched: the line "<program>: " before,
// the argument (cut short when long) and after on standard error, then the host's lines
// on where the usage is.
[[noreturn]] void reject_argument(const char* before, const char* argument, const char* after);

// The host's hint line of this run goes to the host file host_path instead of standard
// error (a host that takes long options); a file that cannot be opened so is rejected as
// a wrong argument.
void send_host_hints_to(const char* host_path);
