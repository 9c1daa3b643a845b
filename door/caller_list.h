// The callers' list of a node's display files: one box with a data line per caller,
// newest first. The older callers come back only from a display file in the door's own
// form, each data line copied as it stands, never read as caller text again.
#pragma once
#include <stdint.h>

constexpr int16_t max_listed_callers = 99;
constexpr int16_t listed_line_room = 255;  // the longest data line taken back

// The data lines of the display file at full_path when the whole file is one box as the
// door writes it (1 to 99 data lines of at most listed_line_room bytes, CR LF line ends,
// nothing after the box); 0 for any other file, and for none.
int16_t listed_callers(const char* full_path);

// The first count data lines of that file, each printed as a line to the open channel.
void print_listed_callers(const char* full_path, int16_t count, int16_t channel);
