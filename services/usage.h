// The command line: both programs take no arguments; a request for the usage or the
// version is answered and ends the program before anything else is touched.
#pragma once

// Answers what the command line asks (pc::command_request) for the program with this
// module name and these lines of its own usage (what it does and reads, ending with
// nullptr): returns for a plain run; otherwise writes the usage or the version and ends
// with 0, or names the wrong argument on standard error and ends with 2.
void answer_command_line(const char (&module_name)[9], const char* const* program_lines);
