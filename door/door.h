// The last-caller door: the run, the display record and the time of day shown in it.
#pragma once
#include <stdint.h>

#include "door/caller.h"
#include "services/byte_string.h"

[[noreturn]] void door_main();

// The five-line boxed entry about the caller, printed to an open Append channel.
void write_display_record(int16_t channel, const Caller& caller);

// Prints caller text to the selected output with each byte that a BBS showing the display
// file would act on (a control byte but the tab, and @ | % ^, which open its codes) as '?'.
void print_caller_text(const ByteString& caller_text);

// The time of day as hh:mm:ss, rounded to the nearest second (23:59:59.50 gives 24:00:00).
ByteString time_string();
