// The interrupt handlers that the program takes over for its run:
//   00h divide error   ends the program (code 255) after giving the vectors back
//   04h overflow       returns (nothing here executes INTO)
//   1Bh Ctrl-Break     returns; the BIOS has put key 0000h into the type-ahead buffer,
//                      which the keyboard reads as Ctrl-Break
//   23h Ctrl-C         returns, so DOS goes on instead of ending the program
//   24h critical error records the device error and answers "fail" (DOS 3.0 and later,
//                      when DOS allows it), else "ignore"; the DOS call then returns and
//                      the platform call reports the recorded device error
// The timer and keyboard vectors (08h, 09h, 1Ch, EFh, F0h) are left alone.
#include "platform/dos/dos_calls.h"

extern "C" {
// Written by the critical-error handler, read by take_device_error.
volatile uint8_t dos_critical_entered;
volatile uint8_t dos_critical_info;    // AH at entry: bit 7 clear = disk, bit 0 = write
volatile uint16_t dos_critical_code;   // DI at entry: low byte = device error code
// 1: answer "fail" where DOS allows it; 0: answer "ignore".
volatile uint8_t dos_critical_may_fail;
void dos_divide_error_end();
}

// Handlers in plain 16-bit code; only CS is known on entry, so data goes through CS.
asm(R"(
    .pushsection .text
    .code16
dos_critical_error_handler:
    movb %ah, %cs:dos_critical_info
    movw %di, %cs:dos_critical_code
    movb $1, %cs:dos_critical_entered
    testb $1, %cs:dos_critical_may_fail
    jz 2f
    testb $0x08, %ah
    jnz 1f
    testb $0x20, %ah
    jnz 2f
1:  movb $3, %al
    iret
2:  movb $0, %al
    iret

dos_return_handler:
    iret

dos_divide_error_handler:
    cli
    movw %cs, %ax
    movw %ax, %ds
    movw %ax, %es
    movw %ax, %ss
    movl dos_stack_top, %esp
    subl $4, %esp
    sti
    cld
    calll dos_divide_error_end
    .code16gcc
    .popsection
)");

extern "C" char dos_critical_error_handler[];
extern "C" char dos_return_handler[];
extern "C" char dos_divide_error_handler[];

namespace {

struct Taken {
    uint8_t number;
    const char* handler;
};
const Taken taken_vectors[] = {
    {0x00, dos_divide_error_handler},
    {0x04, dos_return_handler},
    {0x1B, dos_return_handler},
    {0x23, dos_return_handler},
    {0x24, dos_critical_error_handler},
};
constexpr int taken_count = sizeof(taken_vectors) / sizeof(taken_vectors[0]);

uint32_t saved_vectors[taken_count];   // segment << 16 | offset
bool handlers_in_place = false;

uint32_t get_vector(uint8_t number) {
    uint16_t segment, offset;
    asm volatile("pushw %%es\n\t"
                 "int $0x21\n\t"
                 "movw %%es, %0\n\t"
                 "popw %%es"
                 : "=r"(segment), "=b"(offset)
                 : "a"(static_cast<uint16_t>(0x3500 | number))
                 : "memory");
    return static_cast<uint32_t>(segment) << 16 | offset;
}

// DS:DX = the handler; the far vectors given back need their own DS.
void set_vector(uint8_t number, uint32_t vector) {
    asm volatile("pushw %%ds\n\t"
                 "movw %w2, %%ds\n\t"
                 "int $0x21\n\t"
                 "popw %%ds"
                 :
                 : "a"(static_cast<uint16_t>(0x2500 | number)),
                   "d"(static_cast<uint16_t>(vector)),
                   "r"(static_cast<uint16_t>(vector >> 16))
                 : "memory");
}

}  // namespace

extern "C" void dos_divide_error_end() {
    pc::exit_program(255);
}

namespace dos {

void clear_device_error() {
    dos_critical_entered = 0;
}

uint16_t take_device_error() {
    if (!dos_critical_entered) return 0;
    dos_critical_entered = 0;
    uint8_t code = static_cast<uint8_t>(dos_critical_code);
    uint8_t info = dos_critical_info;
    if (code == 0) {
        // Write-protected: have DOS drop its buffers for the disk; anything that goes
        // wrong meanwhile is ignored.
        uint8_t may_fail = dos_critical_may_fail;
        dos_critical_may_fail = 0;
        asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x0D00)) : "memory");
        dos_critical_may_fail = may_fail;
        dos_critical_entered = 0;
    }
    uint16_t error = pc::device_error_flag | code;
    if (!(info & 0x80)) error |= pc::device_error_disk_io;
    return error;
}

pc::DosResult dos_result(bool carry, uint16_t ax) {
    uint16_t device = take_device_error();
    if (device) return {device, 0};
    if (carry) return {ax, 0};
    return {0, ax};
}

}  // namespace dos

namespace pc {

void take_handlers() {
    if (handlers_in_place) return;
    dos_critical_may_fail = (dos_version() >> 8) >= 3;
    for (int i = 0; i < taken_count; ++i) {
        saved_vectors[i] = get_vector(taken_vectors[i].number);
        set_vector(taken_vectors[i].number,
                   static_cast<uint32_t>(dos::code_segment()) << 16 |
                       dos::near_offset(taken_vectors[i].handler));
    }
    handlers_in_place = true;
}

void give_back_handlers() {
    if (!handlers_in_place) return;
    for (int i = taken_count - 1; i >= 0; --i)
        set_vector(taken_vectors[i].number, saved_vectors[i]);
    handlers_in_place = false;
}

}  // namespace pc
