// The command line: both programs take no arguments; a request for the usage or the
// version is answered and ends the program before anything else is touched.
#pragma once

// Answers what the command line asks (pc::command_request) for the program with this
// module name: returns for a plain run; otherwise writes the usage or the version and
// ends with 0, or the usage to standard error and ends with 2 for wrong arguments.
void answer_command_line(const char (&module_name)[9]);
