// Inside the DOS platform: register sets for software interrupts, far memory access and
// the critical-error state shared by the file and system calls. Code and data live in one
// 64 KB segment (CS = DS = ES = SS), so a near pointer is an offset in that segment.
#pragma once
#include <stdint.h>

#include "platform/pc.h"

namespace dos {

struct Registers {
    uint16_t ax, bx, cx, dx, si, di;
};

inline uint16_t near_offset(const void* pointer) {
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pointer));
}

inline uint16_t code_segment() {
    uint16_t segment;
    asm("movw %%cs, %0" : "=r"(segment));
    return segment;
}

// int 21h with AX BX CX DX SI DI in and out (DS = ES = this segment); true on carry.
bool dos_call(Registers& r);
// int 10h with the same registers; BP and ES kept (some BIOSes change BP).
void video_call(Registers& r);

// Far memory: a byte or word at segment:offset.
inline uint8_t peek_byte(uint16_t segment, uint16_t offset) {
    uint8_t value;
    asm volatile(
        "pushw %%es\n\t"
        "movw %w1, %%es\n\t"
        "movb %%es:(%k2), %0\n\t"
        "popw %%es"
        : "=q"(value)
        : "r"(segment), "r"(static_cast<uint32_t>(offset))
        : "memory");
    return value;
}
inline uint16_t peek_word(uint16_t segment, uint16_t offset) {
    uint16_t value;
    asm volatile(
        "pushw %%es\n\t"
        "movw %w1, %%es\n\t"
        "movw %%es:(%k2), %0\n\t"
        "popw %%es"
        : "=r"(value)
        : "r"(segment), "r"(static_cast<uint32_t>(offset))
        : "memory");
    return value;
}
inline void poke_byte(uint16_t segment, uint16_t offset, uint8_t value) {
    asm volatile(
        "pushw %%es\n\t"
        "movw %w0, %%es\n\t"
        "movb %b2, %%es:(%k1)\n\t"
        "popw %%es"
        :
        : "r"(segment), "r"(static_cast<uint32_t>(offset)), "q"(value)
        : "memory");
}
inline void poke_word(uint16_t segment, uint16_t offset, uint16_t value) {
    asm volatile(
        "pushw %%es\n\t"
        "movw %w0, %%es\n\t"
        "movw %w2, %%es:(%k1)\n\t"
        "popw %%es"
        :
        : "r"(segment), "r"(static_cast<uint32_t>(offset)), "r"(value)
        : "memory");
}

inline void out_byte(uint16_t port, uint8_t value) {
    asm volatile("outb %b0, %w1" : : "a"(value), "d"(port));
}

// The BIOS data area.
constexpr uint16_t bios_data = 0x0040;

// ---- critical errors (int 24h) ------------------------------------------------------------

// Clears the record of a device error before a DOS call.
void clear_device_error();
// After a DOS call: 0 when the critical-error handler was not entered, otherwise the
// DosResult error for the device error it recorded. A write-protected disk first has
// DOS reset its buffers (0Dh), a device error during that reset being ignored.
uint16_t take_device_error();

// A DOS call's result: the device error when there was one, else AX on carry, else AX
// as the value.
pc::DosResult dos_result(bool carry, uint16_t ax);

// ---- start-up ---------------------------------------------------------------------------

// Set by the start-up code: one past the top of the stack, which lies above the data.
extern "C" uint32_t dos_stack_top;
// The memory above the stack up to the end of the block (at most 10000h), which the
// environment copy and the string space share: its size (0 when the block is too small)
// and its start.
uint32_t free_memory_bytes();
uint8_t* free_memory_start();
// Copies the environment block out of its own segment to the start of the free memory
// (at start, before the string space is set up).
void copy_environment();
// The bytes at the top of the free memory that the environment copy takes.
uint32_t environment_room();

// 4B00h as pc::execute, with an environment segment of its own (0: the program's).
pc::DosResult execute_with_environment(const char* program_path, const uint8_t* command_tail,
                                       uint16_t environment);

}  // namespace dos
