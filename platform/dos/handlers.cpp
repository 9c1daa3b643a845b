// The interrupt handlers that the program takes over for its run:
//   00h divide error   ends the program (code 255) after giving the vectors back
//   04h overflow       returns (nothing here executes INTO)
//   1Bh Ctrl-Break     returns; the BIOS has put key 0000h into the type-ahead buffer,
//                      which the keyboard reads as Ctrl-Break
//   23h Ctrl-C         returns, so DOS goes on instead of ending the program
//   24h critical error records the device error and answers so that the DOS call
//                      returns; the platform call then reports the recorded device error
// Known deviation: the timer and keyboard vectors (08h, 09h, 1Ch, EFh, F0h) are left
// alone: no copies of 09h into EFh or of 08h into F0h are made, and the end sets none of
// them back.
//
// The answer to a critical error. DOS 2 knows no "fail" and says nothing of what it
// allows: "ignore". DOS 3.0 and later say in AH what they allow (bit 3 fail, bit 5
// ignore), turn an "ignore" that is not allowed into "fail" and a "fail" that is not
// allowed into "abort". The handler answers "fail" where allowed, else "ignore" (during
// the buffer reset after a write-protected disk: "ignore", else "fail"). When neither is
// allowed, only "retry" and "abort" are left; "retry" can loop for ever (a write-protected
// disk stays so), so the answer is "abort", and DOS ends the program without its end
// sequence and frees its memory. So that no vector points into that memory, the handler
// first puts back every vector it took, straight into the vector table (in the handler
// DOS allows no calls but 01h-0Ch, 30h and 59h). DOS closes the files; the console and
// Ctrl-C checking stay as the program left them.
#include "platform/dos/dos_calls.h"

extern "C" char dos_critical_error_handler[];
extern "C" char dos_return_handler[];
extern "C" char dos_divide_error_handler[];

namespace {

struct Taken {
    uint8_t number;
    const char* handler;
};
const Taken taken_vectors[] = {
    {0x00, dos_divide_error_handler},   {0x04, dos_return_handler},
    {0x1B, dos_return_handler},         {0x23, dos_return_handler},
    {0x24, dos_critical_error_handler},
};
constexpr uint16_t taken_count = sizeof(taken_vectors) / sizeof(taken_vectors[0]);

}  // namespace

extern "C" {
// Written by the critical-error handler, read by take_device_error.
volatile uint8_t dos_critical_entered;
volatile uint8_t dos_critical_info;   // AH at entry: bit 7 clear = disk, bit 0 = write
volatile uint16_t dos_critical_code;  // DI at entry: low byte = device error code
// The handler's answer: 0 "ignore" (DOS 2); 1 "fail", else "ignore"; 2 "ignore", else
// "fail"; with 1 and 2 "abort", the vectors put back first, when neither is allowed.
volatile uint8_t dos_critical_choice;
// The taken vectors: their places in the vector table (number * 4) and what was there
// (segment << 16 | offset, as the table holds it). Read by the handler too.
extern const uint16_t dos_taken_count = taken_count;
uint16_t dos_taken_slots[taken_count];
uint32_t dos_saved_vectors[taken_count];
volatile uint8_t dos_handlers_in_place;
void dos_divide_error_end();
}

// Handlers in plain 16-bit code; only CS is known on entry, so data goes through CS.
// The critical-error handler keeps every register but AX, as DOS expects.
asm(R"(
    .pushsection .text
    .code16
dos_critical_error_handler:
    movb %ah, %cs:dos_critical_info
    movw %di, %cs:dos_critical_code
    movb $1, %cs:dos_critical_entered
    movb %cs:dos_critical_choice, %al
    cmpb $0, %al
    je 2f
    cmpb $2, %al
    je 3f
    testb $0x08, %ah
    jnz 1f
    testb $0x20, %ah
    jnz 2f
    jmp 4f
3:  testb $0x20, %ah
    jnz 2f
    testb $0x08, %ah
    jz 4f
1:  movb $3, %al
    iret
2:  movb $0, %al
    iret
4:  pushw %ds
    pushw %bx
    pushw %cx
    pushw %si
    pushw %di
    testb $1, %cs:dos_handlers_in_place
    jz 6f
    xorw %si, %si
    movw %si, %ds
    xorw %di, %di
    movw %cs:dos_taken_count, %cx
5:  movw %cs:dos_taken_slots(%si), %bx
    movw %cs:dos_saved_vectors(%di), %ax
    movw %ax, (%bx)
    movw %cs:dos_saved_vectors+2(%di), %ax
    movw %ax, 2(%bx)
    addw $2, %si
    addw $4, %di
    loop 5b
    movb $0, %cs:dos_handlers_in_place
6:  popw %di
    popw %si
    popw %cx
    popw %bx
    popw %ds
    movb $2, %al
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

namespace {

uint32_t get_vector(uint8_t number) {
    uint16_t segment, offset;
    asm volatile(
        "pushw %%es\n\t"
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
    asm volatile(
        "pushw %%ds\n\t"
        "movw %w2, %%ds\n\t"
        "int $0x21\n\t"
        "popw %%ds"
        :
        : "a"(static_cast<uint16_t>(0x2500 | number)), "d"(static_cast<uint16_t>(vector)),
          "r"(static_cast<uint16_t>(vector >> 16))
        : "memory");
}

}  // namespace

extern "C" void dos_divide_error_end() { pc::exit_program(255); }

namespace dos {

void clear_device_error() { dos_critical_entered = 0; }

uint16_t take_device_error() {
    if (!dos_critical_entered) return 0;
    dos_critical_entered = 0;
    uint8_t code = static_cast<uint8_t>(dos_critical_code);
    uint8_t info = dos_critical_info;
    if (code == 0) {
        // Write-protected: have DOS drop its buffers for the disk; anything that goes
        // wrong meanwhile is ignored where DOS allows it.
        uint8_t choice = dos_critical_choice;
        if (choice != 0) dos_critical_choice = 2;
        asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x0D00)) : "memory");
        dos_critical_choice = choice;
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
    if (dos_handlers_in_place) return;
    dos_critical_choice = (dos_version() >> 8) >= 3 ? 1 : 0;
    for (int i = 0; i < taken_count; ++i) {
        dos_taken_slots[i] = static_cast<uint16_t>(taken_vectors[i].number * 4);
        dos_saved_vectors[i] = get_vector(taken_vectors[i].number);
        set_vector(taken_vectors[i].number, static_cast<uint32_t>(dos::code_segment()) << 16 |
                                                dos::near_offset(taken_vectors[i].handler));
    }
    dos_handlers_in_place = 1;
}

void give_back_handlers() {
    if (!dos_handlers_in_place) return;
    for (int i = taken_count - 1; i >= 0; --i)
        set_vector(taken_vectors[i].number, dos_saved_vectors[i]);
    dos_handlers_in_place = 0;
}

}  // namespace pc
