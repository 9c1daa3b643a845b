// DOS version, extended error, environment, clock, code locations, standard handles,
// direct console output, Ctrl-C checking and the end of the program (int 21h).
#include "platform/dos/dos_calls.h"

namespace {

// The environment lives in its own segment (PSP word 2Ch); the copy made at start is
// what environment_block gives. It is the whole block up to its ending empty entry (DOS
// keeps it within 32 KB), at the top of the free memory, so that the string space gets
// the rest. Nothing is left out: when the copy would leave less than least_string_space
// bytes, no copy is made, the environment shows empty and the copy takes all of the free
// memory, so the string space gets none and the start ends with "Out of memory". A block
// without its ending empty entry is cut after its last whole entry.
constexpr uint32_t environment_limit = 32768;
constexpr uint32_t least_string_space = 4096;
const char empty_environment[1] = {0};
const char* environment_copy = empty_environment;
uint32_t environment_taken = 0;

// The offset of the ending empty entry (or of the first entry cut off) of the block.
uint16_t environment_end(uint16_t segment) {
    uint32_t limit = environment_limit;
    uint16_t arena = static_cast<uint16_t>(segment - 1);  // the block's memory control block
    uint8_t kind = dos::peek_byte(arena, 0);
    if (kind == 'M' || kind == 'Z') {
        uint32_t size = static_cast<uint32_t>(dos::peek_word(arena, 3)) * 16;
        if (size < limit) limit = size;
    }
    uint32_t entry = 0;
    while (entry < limit && dos::peek_byte(segment, static_cast<uint16_t>(entry)) != 0) {
        uint32_t at = entry;
        while (at < limit && dos::peek_byte(segment, static_cast<uint16_t>(at)) != 0) ++at;
        if (at == limit) break;
        entry = at + 1;
    }
    return static_cast<uint16_t>(entry);
}

// Standard input is the console's keyboard, not a file or another device.
bool console_input() {
    uint16_t info = pc::device_info(0);
    return (info & pc::device_is_device) != 0 && (info & pc::device_console_in) != 0;
}

void empty_bios_type_ahead() {
    bool enhanced = pc::enhanced_keyboard();
    while (pc::key_waiting(enhanced)) pc::read_key(enhanced);
}

}  // namespace

namespace dos {

bool dos_call(Registers& r) {
    bool carry;
    asm volatile("int $0x21"
                 : "=@ccc"(carry), "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si),
                   "+D"(r.di)
                 :
                 : "memory");
    return carry;
}

void copy_environment() {
    environment_copy = empty_environment;
    environment_taken = 0;
    if ((pc::dos_version() >> 8) < 2) return;            // DOS 1: no environment
    uint16_t segment = peek_word(code_segment(), 0x2C);  // PSP: environment segment
    if (segment == 0) return;
    uint16_t end = environment_end(segment);
    if (end == 0) return;
    uint32_t bytes = static_cast<uint32_t>(end) + 1;  // with the ending NUL
    uint32_t free = free_memory_bytes();
    if (free < bytes + least_string_space) {
        environment_taken = free;
        return;
    }
    char* copy = reinterpret_cast<char*>(free_memory_start());
    for (uint16_t at = 0; at < end; ++at) copy[at] = static_cast<char>(peek_byte(segment, at));
    copy[end] = 0;
    environment_copy = copy;
    environment_taken = bytes;
}

uint32_t environment_room() { return environment_taken; }

}  // namespace dos

namespace pc {

uint16_t dos_version() {
    dos::Registers r{};
    r.ax = 0x3000;
    dos::dos_call(r);
    return static_cast<uint16_t>((r.ax & 0xFF) << 8 | r.ax >> 8);
}

uint16_t extended_error() {
    uint16_t ax;
    // 59h changes CX DX SI DI BP DS ES.
    asm volatile(
        "pushw %%ds\n\t"
        "pushw %%es\n\t"
        "pushl %%ebp\n\t"
        "int $0x21\n\t"
        "popl %%ebp\n\t"
        "popw %%es\n\t"
        "popw %%ds"
        : "=a"(ax)
        : "a"(static_cast<uint16_t>(0x5900)), "b"(static_cast<uint16_t>(0))
        : "ecx", "edx", "esi", "edi", "memory");
    return ax;
}

const char* environment_block() { return environment_copy; }

TimeOfDay time_of_day() {
    dos::Registers r{};
    r.ax = 0x2C00;
    dos::dos_call(r);
    return {static_cast<uint8_t>(r.cx >> 8), static_cast<uint8_t>(r.cx),
            static_cast<uint8_t>(r.dx >> 8), static_cast<uint8_t>(r.dx)};
}

CodeLocation code_location(const void* address) {
    return CodeLocation{dos::code_segment(), dos::near_offset(address)};
}

uint16_t device_info(uint16_t handle) {
    dos::Registers r{};
    r.ax = 0x4400;
    r.bx = handle;
    if (dos::dos_call(r)) return 0;
    return r.dx;
}

// DL = FFh would ask 06h for input, so that byte cannot be written this way.
void direct_console_out(uint8_t byte) {
    dos::Registers r{};
    r.ax = 0x0600;
    r.dx = byte;
    dos::dos_call(r);
}

// 0Ch reads standard input until DOS says nothing is waiting there; for a redirected
// standard input at its end DOSBox never says so. With standard input redirected, the
// keyboard's own buffer is emptied through the BIOS instead, and no DOS call reads it.
void flush_type_ahead() {
    if (!console_input()) {
        empty_bios_type_ahead();
        return;
    }
    dos::Registers r{};
    r.ax = 0x0C00;
    dos::dos_call(r);
}

void flush_type_ahead_and_wait_key() {
    if (!console_input()) {
        empty_bios_type_ahead();
        read_key(enhanced_keyboard());
        return;
    }
    dos::Registers r{};
    r.ax = 0x0C07;
    dos::dos_call(r);
}

bool break_checking() {
    dos::Registers r{};
    r.ax = 0x3300;
    dos::dos_call(r);
    return (r.dx & 0xFF) != 0;
}

void set_break_checking(bool on) {
    dos::Registers r{};
    r.ax = 0x3301;
    r.dx = on ? 1 : 0;
    dos::dos_call(r);
}

void exit_program(uint8_t code) {
    // A handler left in place would point into memory that DOS is about to free.
    give_back_handlers();
    // DOS 1 has no 4Ch: int 20h with CS = the PSP, as in a .COM, ends without a code.
    if ((dos_version() >> 8) < 2) asm volatile("int $0x20");
    asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x4C00 | code)));
    __builtin_unreachable();
}

}  // namespace pc
