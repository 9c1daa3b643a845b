// The one mapping from DOS results to run-time errors.
#pragma once
#include <stdint.h>

#include "services/run_time_error.h"

// A device error reported through the critical-error interrupt (pc::device_error_flag).
bool is_device_error(uint16_t dos_error);
RunTimeError device_error(uint16_t dos_error);

// Access denied: 70 for a sharing or lock violation (extended error 32 or 33, DOS 3.0
// and later), otherwise 75.
RunTimeError access_denied_error();

// Opening a channel, by step (the open tables of the file channels).
RunTimeError input_open_error(uint16_t dos_error);
RunTimeError append_open_error(uint16_t dos_error);  // not for file not found
RunTimeError append_create_error(uint16_t dos_error);
// A failed DOS read, write or close.
RunTimeError file_io_error(uint16_t dos_error);

// Starting the command interpreter: 8 gives 7 "Out of memory", anything else 5.
RunTimeError execute_error(uint16_t dos_error);
// The resizes of the program's memory block.
enum class MemoryStep : uint8_t {
    start,      // grown to all DOS can give, before the first statement
    lend,       // shrunk before a child runs
    take_back,  // grown again after the child
};
// A failed resize: 7 gives the arena error at every step; 8 is 7 "Out of memory" only
// when the block cannot grow back after a child; anything else is the far heap error.
RunTimeError memory_error(MemoryStep step, uint16_t dos_error);
