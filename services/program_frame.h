// The program frame: start, the one end sequence, run-time error reports, break.
//
// Which module calls which. Each module calls only the modules named on its line and
// platform/pc.h; every module may use the value types ByteString and RunTimeError
// (byte_string.h, run_time_error.h). The one call back up is the frame's end sequence:
// any service may end the program through raise_error (keyboard also through
// stop_on_break), and the end sequence then calls down into channels and console and
// never returns. tests/check_service_calls.sh holds the includes to this.
//
//   door:  program_frame channels named_files command console clock version usage whole_files
//   setup:          program_frame channels command console keyboard
//   program_frame:  channels console string_space messages environment dos_errors statement usage
//   command:        console environment dos_errors statement string_space
//   keyboard:       console dos_errors line_editor line_ends statement
//   channels:       console channel_path named_files dos_errors line_ends statement
//   console:        statement
//   whole_files:    dos_errors statement
//   usage:          version
//   byte_string:    string_space
//   channel_path:   -
//   named_files:    -
//   string_space:   -
//   statement:      -
//   messages:       -
//   environment:    -
//   dos_errors:     -
//   line_editor:    -
//   clock:          -
//   line_ends:      -
//   version:        -
#pragma once
#include <stdint.h>

#include "services/run_time_error.h"
#include "services/usage.h"

// No usage lines of the program's own (the list of them ends with nullptr).
inline constexpr const char* no_usage_lines[] = {nullptr};

// Before the main routine: version checks, the command line (a request for the usage or
// the version ends the program here, and so does a wrong switch), handlers, console,
// memory, string space. module_name is the eight bytes that error reports name;
// usage_lines are the program's own lines of its usage, which the frame shows between the
// host's; read_switches reads the program's own switches (usage.h) before anything else.
void start_program(const char (&module_name)[9], const char* const* usage_lines = no_usage_lines,
                   SwitchReader read_switches = nullptr);

// Each ends with the end sequence and an exit code: 0 for end_program and the break stop,
// the error's number after a report, 255 for a number beyond a byte (start-up failures,
// internal errors).
[[noreturn]] void raise_error(RunTimeError code);
[[noreturn]] void end_program();
[[noreturn]] void stop_on_break();
// A wrong switch, while the program reads its own: the line naming it on standard error
// (report_wrong_argument), then the end sequence with exit code 2, nothing touched.
[[noreturn]] void reject_argument(const char* before, const char* argument, const char* after);

// DOS Ctrl-C checking over the run, kept by the frame: the setting found is kept and
// checking is switched off (at start, after the console, and after a command); the kept
// setting goes back before a command and at the end.
void take_break_checking();
void give_back_break_checking();

RunTimeError current_error();
// The exit code a run ends with after the error: 0 for none and the break stop, a
// run-time error's own number, 255 for the start-up failures and the internal errors
// (their numbers do not fit a byte).
uint8_t exit_code_of(RunTimeError error);
