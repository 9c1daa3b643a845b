// Memory of the .COM program and load-and-execute (int 21h 4Ah, 4B00h).
// The program is one 64 KB segment (less when DOS had less): image, data, 8 KB of stack
// (set by the start-up code), the copy of the environment (platform/dos/system.cpp), then
// the string space up to the end of the segment. DOS gave it its largest free block at
// load; before a child runs, the block shrinks to the end of the string space's values,
// and afterwards grows again.
#include "platform/dos/dos_calls.h"

extern "C" {
extern char __bss_end[];  // from the linker script: end of the zeroed data
uint32_t dos_stack_top;   // set by the start-up code: the end of the stack

// Load and execute, in 16-bit code: DOS 2 changes every register, SS:SP included.
uint16_t dos_exec_path;   // DS:DX program file
uint16_t dos_exec_block;  // ES:BX parameter block
uint16_t dos_exec_ax;     // AX after the call
uint16_t dos_exec_carry;  // FFFFh when DOS set carry
uint32_t dos_exec_saved_esp;
uint16_t dos_exec_saved_ss;
void dos_exec_call();
}

asm(R"(
    .pushsection .text
    .code16
dos_exec_call:
    pushal
    pushw %ds
    pushw %es
    movl %esp, %cs:dos_exec_saved_esp
    movw %ss, %cs:dos_exec_saved_ss
    movw %cs:dos_exec_path, %dx
    movw %cs:dos_exec_block, %bx
    movw $0x4B00, %ax
    int $0x21
    cli
    movw %cs:dos_exec_saved_ss, %ss
    movl %cs:dos_exec_saved_esp, %esp
    sti
    popw %es
    popw %ds
    cld
    movw %ax, dos_exec_ax
    sbbw %ax, %ax
    movw %ax, dos_exec_carry
    popal
    retl
    .code16gcc
    .popsection
)");

namespace {

// The program's own 64 KB.
constexpr uint32_t segment_bytes = 0x10000;

uint16_t paragraphs_kept = 0;  // the block's size while a child runs
uint16_t paragraphs_lent = 0;

struct ExecParameters {
    uint16_t environment;  // 0: the child gets a copy of this program's environment
    uint16_t tail_offset, tail_segment;
    uint16_t fcb1_offset, fcb1_segment;
    uint16_t fcb2_offset, fcb2_segment;
};
static_assert(sizeof(ExecParameters) == 14, "DOS load-and-execute parameter block");

struct FileControlBlock {
    uint8_t drive;
    char name[11];
    uint8_t rest[4];
};
static_assert(sizeof(FileControlBlock) == 16, "unopened FCB as DOS copies it");

FileControlBlock blank_fcb1 = {0, {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}, {}};
FileControlBlock blank_fcb2 = {0, {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}, {}};
ExecParameters exec_parameters;

// 4Ah on the program's block (ES = PSP = CS); BX = paragraphs in, largest free out.
bool resize_block(uint16_t& paragraphs, uint16_t& error) {
    bool carry;
    uint16_t ax = 0x4A00;
    asm volatile("int $0x21" : "=@ccc"(carry), "+a"(ax), "+b"(paragraphs) : : "memory");
    error = ax;
    return !carry;
}

// The block's size from its memory control block, just below the PSP.
uint16_t block_paragraphs() { return dos::peek_word(dos::code_segment() - 1, 3); }

// Grows the block to target paragraphs or, when DOS has less, to all it has (at start
// that may be less than 64 KB: the string space then shows what there is).
pc::DosResult grow_block(uint16_t target) {
    uint16_t paragraphs = target, error = 0;
    if (resize_block(paragraphs, error)) return {0, target};
    if (error != pc::dos_not_enough_memory) return {error, 0};
    uint16_t largest = paragraphs;
    if (!resize_block(paragraphs, error)) return {error, 0};
    return {0, largest};
}

}  // namespace

namespace dos {

// The end of the program's memory: its block, at most the 64 KB segment.
uint32_t memory_end() {
    uint32_t block = static_cast<uint32_t>(block_paragraphs()) * 16;
    return block < segment_bytes ? block : segment_bytes;
}

uint32_t free_memory_bytes() {
    uint32_t end = memory_end();
    return end > dos_stack_top ? end - dos_stack_top : 0;
}

uint8_t* free_memory_start() { return reinterpret_cast<uint8_t*>(dos_stack_top); }

}  // namespace dos

namespace pc {

// What the environment copy leaves of the free memory above the stack; none when the
// block is too small.
Memory string_space_memory() {
    uint32_t free = dos::free_memory_bytes();
    uint32_t taken = dos::environment_room();
    return Memory{dos::free_memory_start() + (free > taken ? taken : free),
                  free > taken ? free - taken : 0};
}

DosResult grow_memory() { return grow_block(0xFFFF); }

// Keeps the image, the data, the stack, the environment copy and what is in use above
// them, whole paragraphs; the rest of the block goes to DOS.
DosResult lend_memory(const uint8_t* in_use_end) {
    uint32_t end = in_use_end ? reinterpret_cast<uintptr_t>(in_use_end) : segment_bytes;
    uint32_t least = dos_stack_top + dos::environment_room();
    if (end < least) end = least;
    uint16_t keep = static_cast<uint16_t>((end + 15) / 16);
    uint16_t size = block_paragraphs();
    paragraphs_lent = 0;
    if (size <= keep) return {0, 0};
    uint16_t paragraphs = keep, error = 0;
    if (!resize_block(paragraphs, error)) return {error, 0};
    paragraphs_kept = keep;
    paragraphs_lent = size - keep;
    return {0, paragraphs_lent};
}

DosResult take_memory_back() {
    if (paragraphs_lent == 0) return {0, 0};
    uint32_t target = static_cast<uint32_t>(paragraphs_kept) + paragraphs_lent;
    paragraphs_lent = 0;
    return grow_block(target > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(target));
}

DosResult execute(const char* program_path, const uint8_t* command_tail) {
    return dos::execute_with_environment(program_path, command_tail, 0);
}

}  // namespace pc

namespace dos {

pc::DosResult execute_with_environment(const char* program_path, const uint8_t* command_tail,
                                       uint16_t environment) {
    uint16_t segment = dos::code_segment();
    exec_parameters.environment = environment;
    exec_parameters.tail_offset = dos::near_offset(command_tail);
    exec_parameters.tail_segment = segment;
    exec_parameters.fcb1_offset = dos::near_offset(&blank_fcb1);
    exec_parameters.fcb1_segment = segment;
    exec_parameters.fcb2_offset = dos::near_offset(&blank_fcb2);
    exec_parameters.fcb2_segment = segment;
    dos_exec_path = dos::near_offset(program_path);
    dos_exec_block = dos::near_offset(&exec_parameters);
    dos::clear_device_error();
    dos_exec_call();
    return dos::dos_result(dos_exec_carry != 0, dos_exec_ax);
}

}  // namespace dos
