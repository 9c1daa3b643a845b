// The last-caller door: the run, the display record and the time of day shown in it.
#pragma once
#include <stdint.h>

#include "services/byte_string.h"

[[noreturn]] void door_main();

// The five-line boxed entry about the caller, printed to an open Append channel.
void write_display_record(int16_t channel, const ByteString& comm_port,
                          const ByteString& connect_speed, const ByteString& caller_name,
                          const ByteString& caller_from);

// The time of day as hh:mm:ss, rounded to the nearest second (23:59:59.50 gives 24:00:00).
ByteString time_string();
