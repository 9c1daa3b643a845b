// The one mapping from DOS results to run-time errors. Each function takes the error of a
// failed DosResult; a device error reported through the critical-error interrupt wins
// over every table of its own.
#include "services/dos_errors.h"

#include "platform/pc.h"

namespace {

constexpr uint16_t dos_3_00 = 0x0300;

// DOS 3.0 and later know extended errors; before that nothing more can be asked.
bool has_extended_error() { return pc::dos_version() >= dos_3_00; }

bool sharing_or_lock_violation() {
    if (!has_extended_error()) return false;
    uint16_t extended = pc::extended_error();
    return extended == pc::dos_sharing_violation || extended == pc::dos_lock_violation;
}

// Device error codes that DOS passes to the critical-error handler.
enum DeviceErrorCode : uint8_t {
    write_protected = 0,
    unknown_unit = 1,
    not_ready = 2,
    unknown_media = 7,
    out_of_paper = 9,
    write_fault = 10,
};

}  // namespace

bool is_device_error(uint16_t dos_error) { return (dos_error & pc::device_error_flag) != 0; }

RunTimeError device_error(uint16_t dos_error) {
    if (sharing_or_lock_violation()) return RunTimeError::permission_denied;
    bool disk_io = (dos_error & pc::device_error_disk_io) != 0;
    switch (static_cast<uint8_t>(dos_error & 0xFF)) {
    case write_protected:
        // DOS would first be asked to reset its disk buffers (0Dh); the platform
        // interface has no such call, and nothing here keeps dirty buffers of its own.
        return RunTimeError::permission_denied;
    case unknown_unit: return RunTimeError::device_unavailable;
    case out_of_paper: return RunTimeError::out_of_paper;
    case write_fault: return RunTimeError::device_fault;
    case not_ready: return disk_io ? RunTimeError::disk_not_ready : RunTimeError::device_timeout;
    case unknown_media:
        return disk_io ? RunTimeError::disk_media_error : RunTimeError::device_io_error;
    default: return RunTimeError::device_io_error;
    }
}

RunTimeError access_denied_error() {
    return sharing_or_lock_violation() ? RunTimeError::permission_denied
                                       : RunTimeError::path_file_access_error;
}

RunTimeError input_open_error(uint16_t dos_error) {
    if (is_device_error(dos_error)) return device_error(dos_error);
    switch (dos_error) {
    case pc::dos_file_not_found: return RunTimeError::file_not_found;
    case pc::dos_path_not_found: return RunTimeError::path_not_found;
    case pc::dos_access_denied: return access_denied_error();
    // No free handle: the limit of open files says so, never a missing file.
    case pc::dos_too_many_open_files: return RunTimeError::too_many_files;
    default: return RunTimeError::file_not_found;
    }
}

// File not found and access denied of the first read/write open are not errors: the
// caller creates the file or retries write-only. Here access denied is that of the
// write-only retry, and file not found can only come after the file was just created
// or found, so it counts as any other failure.
RunTimeError append_open_error(uint16_t dos_error) {
    if (is_device_error(dos_error)) return device_error(dos_error);
    switch (dos_error) {
    case pc::dos_path_not_found: return RunTimeError::path_not_found;
    case pc::dos_access_denied: return access_denied_error();
    default: return RunTimeError::path_file_access_error;
    }
}

RunTimeError append_create_error(uint16_t dos_error) {
    if (is_device_error(dos_error)) return device_error(dos_error);
    if (dos_error == pc::dos_access_denied &&
        (!has_extended_error() || pc::extended_error() == pc::dos_cannot_make)) {
        return RunTimeError::too_many_files;
    }
    return RunTimeError::path_file_access_error;
}

RunTimeError file_io_error(uint16_t dos_error) {
    if (is_device_error(dos_error)) return device_error(dos_error);
    return access_denied_error();
}

RunTimeError execute_error(uint16_t dos_error) {
    if (is_device_error(dos_error)) return device_error(dos_error);
    return dos_error == pc::dos_not_enough_memory ? RunTimeError::out_of_memory
                                                  : RunTimeError::illegal_function_call;
}

RunTimeError memory_error(MemoryStep step, uint16_t dos_error) {
    if (dos_error == pc::dos_arena_trashed) return RunTimeError::dos_memory_arena_error;
    if (dos_error == pc::dos_not_enough_memory && step == MemoryStep::take_back)
        return RunTimeError::out_of_memory;
    return RunTimeError::far_heap_corrupt;
}
