// The program frame: start, the one end sequence, run-time error reports, break.
#pragma once
#include <stdint.h>

#include "services/run_time_error.h"

// Before the main routine: version checks, handlers, console, memory, string space.
// module_name is the eight bytes that error reports name.
void start_program(const char (&module_name)[9]);

[[noreturn]] void raise_error(RunTimeError code);
[[noreturn]] void end_program();
[[noreturn]] void stop_on_break();

RunTimeError current_error();
