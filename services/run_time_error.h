// RunTimeError: the codes with which a failing service ends the program.
#pragma once
#include <stdint.h>

enum class RunTimeError : uint16_t {
    none = 0,
    illegal_function_call = 5,
    out_of_memory = 7,
    out_of_string_space = 14,
    device_timeout = 24,
    device_fault = 25,
    out_of_paper = 27,
    bad_file_name_or_number = 52,
    file_not_found = 53,
    bad_file_mode = 54,
    file_already_open = 55,
    device_io_error = 57,
    bad_record_length = 59,
    disk_full = 61,
    input_past_end_of_file = 62,
    bad_file_name = 64,
    too_many_files = 67,
    device_unavailable = 68,
    permission_denied = 70,
    disk_not_ready = 71,
    disk_media_error = 72,
    path_file_access_error = 75,
    path_not_found = 76,
    break_stop = 0x800D,
    string_space_corrupt = 0x9000,
    requires_dos_2_10 = 0x9800,
    dos_memory_arena_error = 0x9803,
    far_heap_corrupt = 0x9804,
    // Start-up failures of the DOS start-up code (platform/dos/start.S), before any C++.
    not_enough_memory = 0x9805,
    requires_386 = 0x9806,
};
