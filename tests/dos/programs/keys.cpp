// KEYS.COM word...: puts keys into the BIOS type-ahead buffer for the next program to
// read. Each word is a key as four hexadecimal digits, scan code then character
// (1C0D Enter, 011B Esc, 0000 the key that Ctrl-Break leaves). The buffer holds 15 keys.
// Exit code: the number of keys the buffer refused.
#include "output.h"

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

}  // namespace

int main() {
    args::Words words;
    args::read(words);
    int refused = 0;
    asm volatile("cli");
    for (int i = 0; i < words.count; ++i)
        if (!store_key(static_cast<uint16_t>(args::hex(words.word[i])))) ++refused;
    asm volatile("sti");
    return refused;
}
