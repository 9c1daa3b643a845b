// KEYS.COM word...: puts keys into the BIOS type-ahead buffer for the next program to
// read. Each word is a key as four hexadecimal digits, scan code then character
// (1C0D Enter, 011B Esc, 0000 the key that Ctrl-Break leaves). The buffer holds 15 keys.
// Exit code: the number of keys the buffer refused.
//
// KEYS.COM /LATER word: stays resident and, from the timer tick (1Ch), puts that one key
// into the buffer whenever the buffer has been empty for half a second, up to eight
// times: a key for a program that first empties the buffer and then waits.
#include "output.h"

extern "C" {
uint32_t keys_old_timer;  // far pointer, offset first
uint16_t keys_later_key;
uint16_t keys_countdown = 9;  // ticks until the next look at the buffer
uint16_t keys_remaining = 8;  // keys still to give
}

asm(R"(
    .pushsection .text
    .code16
keys_timer_handler:
    pushf
    lcall *%cs:keys_old_timer
    pushw %ax
    pushw %bx
    pushw %ds
    decw %cs:keys_countdown
    jnz 2f
    movw $9, %cs:keys_countdown
    cmpw $0, %cs:keys_remaining
    je 2f
    movw $0x40, %ax
    movw %ax, %ds
    cli
    movw 0x1A, %ax
    cmpw 0x1C, %ax
    jne 2f
    movw 0x1C, %bx
    movw %cs:keys_later_key, %ax
    movw %ax, (%bx)
    addw $2, %bx
    cmpw 0x82, %bx
    jb 1f
    movw 0x80, %bx
1:  movw %bx, 0x1C
    decw %cs:keys_remaining
2:  popw %ds
    popw %bx
    popw %ax
    iret
    .code16gcc
    .popsection
)");
extern "C" char keys_timer_handler[];

namespace {

// The buffer itself (0040:001A head, 001C tail, the buffer between the offsets at 0080
// and 0082), so that key 0000 can be stored too, which int 16h 05h may refuse.
bool store_key(uint16_t key) {
    uint16_t head = dos::peek_word(dos::bios_data, 0x1A);
    uint16_t tail = dos::peek_word(dos::bios_data, 0x1C);
    uint16_t start = dos::peek_word(dos::bios_data, 0x80);
    uint16_t end = dos::peek_word(dos::bios_data, 0x82);
    if (start == 0 || end <= start) start = 0x1E, end = 0x3E;
    uint16_t next = tail + 2;
    if (next >= end) next = start;
    if (next == head) return false;
    dos::poke_word(dos::bios_data, tail, key);
    dos::poke_word(dos::bios_data, 0x1C, next);
    return true;
}

[[noreturn]] void stay_resident(uint16_t key) {
    keys_later_key = key;
    uint16_t segment, offset;
    asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %0\n\tpopw %%es"
                 : "=r"(segment), "=b"(offset)
                 : "a"(static_cast<uint16_t>(0x351C))
                 : "memory");
    keys_old_timer = static_cast<uint32_t>(segment) << 16 | offset;
    asm volatile("int $0x21"
                 :
                 : "a"(static_cast<uint16_t>(0x251C)), "d"(dos::near_offset(keys_timer_handler))
                 : "memory");
    // Keep the whole 64 KB segment: code, data and the stack below the handler's data.
    asm volatile("int $0x21"
                 :
                 : "a"(static_cast<uint16_t>(0x3100)), "d"(static_cast<uint16_t>(0x1000)));
    __builtin_unreachable();
}

}  // namespace

int main() {
    args::Words words;
    args::read(words);
    if (words.count == 2 && args::same(words.word[0], "/LATER"))
        stay_resident(static_cast<uint16_t>(args::hex(words.word[1])));
    int refused = 0;
    asm volatile("cli");
    for (int i = 0; i < words.count; ++i)
        if (!store_key(static_cast<uint16_t>(args::hex(words.word[i])))) ++refused;
    asm volatile("sti");
    return refused;
}
