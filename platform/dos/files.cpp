// Files by handle, current drive and directory (int 21h).
#include "platform/dos/dos_calls.h"

namespace {

// The record is cleared first because dos_result puts a recorded device error ahead of carry and
// AX: one left by an earlier call would make this one fail.
pc::DosResult file_call(dos::Registers& r) {
    dos::clear_device_error();
    bool carry = dos::dos_call(r);
    return dos::dos_result(carry, r.ax);
}

// An open or create that DOS let through after a device error ("ignore" on DOS 2) is
// undone, so that no handle is left that the caller does not know of.
pc::DosResult opening_call(dos::Registers& r) {
    dos::clear_device_error();
    bool carry = dos::dos_call(r);
    uint16_t handle = r.ax;
    uint16_t device = dos::take_device_error();
    if (device) {
        // With carry set AX holds an error code, not a handle, so there is nothing to close.
        if (!carry) {
            dos::Registers close{};
            close.ax = 0x3E00;
            close.bx = handle;
            dos::dos_call(close);
            // Drops whatever device error the close itself raised; the caller gets the first one.
            dos::take_device_error();
        }
        return {device, 0};
    }
    return dos::dos_result(carry, r.ax);
}

}  // namespace

namespace pc {

DosResult open_file(const char* path, Access access) {
    dos::Registers r{};
    r.ax = 0x3D00 | static_cast<uint8_t>(access);  // sharing bits 0: compatibility mode
    r.dx = dos::near_offset(path);
    return opening_call(r);
}

DosResult create_file(const char* path) {
    dos::Registers r{};
    r.ax = 0x3C00;
    // Attribute 0, a normal file; an existing file of that name is cut to zero length.
    r.cx = 0;
    r.dx = dos::near_offset(path);
    return opening_call(r);
}

// DOS 2 has no 5Bh: there, with one program at a time, a name that has no attributes is
// free for 3Ch.
DosResult create_new_file(const char* path) {
    dos::Registers r{};
    r.ax = 0x5B00;
    r.cx = 0;
    r.dx = dos::near_offset(path);
    DosResult created = opening_call(r);
    if (created.error != dos_invalid_function) return created;
    if (file_attributes(path).error == 0) return {dos_file_exists, 0};
    return create_file(path);
}

DosResult read_file(uint16_t handle, void* buffer, uint16_t count) {
    dos::Registers r{};
    r.ax = 0x3F00;
    r.bx = handle;
    r.cx = count;
    r.dx = dos::near_offset(buffer);
    return file_call(r);
}

// A full disk is no error to DOS: the value is then less than count. A count of 0 sets the file's
// length to the current position.
DosResult write_file(uint16_t handle, const void* buffer, uint16_t count) {
    dos::Registers r{};
    r.ax = 0x4000;
    r.bx = handle;
    r.cx = count;
    r.dx = dos::near_offset(buffer);
    return file_call(r);
}

Result<uint32_t> seek_file(uint16_t handle, int32_t offset, SeekFrom from) {
    dos::Registers r{};
    r.ax = 0x4200 | static_cast<uint8_t>(from);
    r.bx = handle;
    r.cx = static_cast<uint16_t>(static_cast<uint32_t>(offset) >> 16);
    r.dx = static_cast<uint16_t>(offset);
    DosResult result = file_call(r);
    if (result.error != 0) return Result<uint32_t>{result.error, 0};
    return Result<uint32_t>{0, static_cast<uint32_t>(r.dx) << 16 | r.ax};
}

DosResult close_file(uint16_t handle) {
    dos::Registers r{};
    r.ax = 0x3E00;
    r.bx = handle;
    return file_call(r);
}

DosResult file_attributes(const char* path) {
    dos::Registers r{};
    r.ax = 0x4300;
    r.dx = dos::near_offset(path);
    DosResult result = file_call(r);
    // DOS returns the attributes in CX, not in AX.
    if (result.error == 0) result.value = r.cx;
    return result;
}

// A name handed over is a DOS path.
DosResult named_attributes(const char* name) { return file_attributes(name); }
DosResult open_named_for_reading(const char* name) { return open_file(name, Access::read); }
char name_separator(const char*) { return '\\'; }
DosResult rename_file(const char* from, const char* to) {
    dos::Registers r{};
    r.ax = 0x5600;
    r.dx = dos::near_offset(from);
    r.di = dos::near_offset(to);  // ES:DI, ES = DS
    DosResult result = file_call(r);
    if (result.error == 0) result.value = 0;
    return result;
}

DosResult delete_file(const char* path) {
    dos::Registers r{};
    r.ax = 0x4100;
    r.dx = dos::near_offset(path);
    DosResult result = file_call(r);
    if (result.error == 0) result.value = 0;
    return result;
}

uint8_t current_drive() {
    dos::Registers r{};
    r.ax = 0x1900;
    dos::dos_call(r);
    return static_cast<uint8_t>(r.ax);
}

// Here drive 0 is the current drive and 1 is A:, whereas current_drive counts A: as 0. DOS writes
// up to 64 bytes, without drive letter or leading backslash.
DosResult current_directory(uint8_t drive, char* buffer) {
    dos::Registers r{};
    r.ax = 0x4700;
    r.dx = drive;
    r.si = dos::near_offset(buffer);
    DosResult result = file_call(r);
    if (result.error == 0) result.value = 0;
    return result;
}

}  // namespace pc
