// The keyboard BIOS (int 16h).
#include "platform/dos/dos_calls.h"

namespace pc {

// The enhanced functions 10h and 11h: an AT-class or later machine (model byte FCh and
// below) or an XT (FEh), with a 101/102-key keyboard recorded by the BIOS.
bool enhanced_keyboard() {
    uint8_t model = dos::peek_byte(0xF000, 0xFFFE);
    bool machine = model <= 0xFC || model == 0xFE;
    return machine && (dos::peek_byte(dos::bios_data, 0x96) & 0x10);
}

uint16_t read_key(bool enhanced) {
    uint16_t key = enhanced ? 0x1000 : 0x0000;
    asm volatile("int $0x16" : "+a"(key) : : "memory", "cc");
    return key;
}

bool key_waiting(bool enhanced) {
    uint16_t ax = enhanced ? 0x1100 : 0x0100;
    bool none;
    asm volatile("int $0x16" : "=@ccz"(none), "+a"(ax) : : "memory");
    return !none;
}

void begin_key_input() {}
void end_key_input() {}

}  // namespace pc
