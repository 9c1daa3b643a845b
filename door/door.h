// The last-caller door: the run, the display record and the time of day shown in it.
#pragma once
#include <stdint.h>

#include "door/caller.h"
#include "services/byte_string.h"

[[noreturn]] void door_main();

// The record, printed to an open Append channel: the box around the caller's data line
// and after it the first kept_callers data lines of an older display file (list_source,
// a full DOS path; nullptr: none). With none, the five lines of the single record.
void write_caller_list(int16_t channel, const Caller& caller, const char* list_source,
                       int16_t kept_callers);

// The box's lines as the record writes them, each width bytes without its line end.
struct BoxLines {
    const uint8_t* top;
    const uint8_t* side;
    const uint8_t* bottom;
    int16_t width;
};
BoxLines box_lines();

// True for a byte of caller text that a BBS showing the display file would act on.
bool acted_on_by_bbs(uint8_t byte);

// Prints caller text to the selected output with each byte that a BBS showing the display
// file would act on (a control byte but the tab, and @ | % ^, which open its codes) as '?'.
void print_caller_text(const ByteString& caller_text);

// The time of day as hh:mm:ss, rounded to the nearest second (23:59:59.50 gives 24:00:00).
ByteString time_string();
