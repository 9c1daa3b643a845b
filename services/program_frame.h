// The program frame: start, the one end sequence, run-time error reports, break.
#pragma once
#include <stdint.h>

#include "services/run_time_error.h"

// Before the main routine: version checks, the command line (a request for the usage or
// the version ends the program here), handlers, console, memory, string space.
// module_name is the eight bytes that error reports name.
void start_program(const char (&module_name)[9]);

// Each ends with the end sequence and an exit code: 0 for end_program and the break stop,
// the error's number after a report, 255 for a number beyond a byte (start-up failures,
// internal errors).
[[noreturn]] void raise_error(RunTimeError code);
[[noreturn]] void end_program();
[[noreturn]] void stop_on_break();

RunTimeError current_error();

// The place of the statement in progress, for error reports: every service that a main
// routine calls opens a Statement with its return address; nested services keep the
// outermost one.
class Statement {
public:
    explicit Statement(const void* return_address);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
};
#define SERVICE_STATEMENT() Statement statement_here(__builtin_return_address(0))
