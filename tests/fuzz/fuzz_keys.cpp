// The keyboard BIOS of the scripted platform fed from a fuzz input.
#include "fuzz/fuzz_keys.h"

#include <vector>

#include "platform/pc.h"

namespace {

constexpr uint16_t enter = 0x1C0D;

std::vector<fuzz::Key> keys;
size_t next_key = 0;
bool enhanced = true;

}  // namespace

namespace fuzz {
void set_keys(const Key* given, size_t count) {
    keys.assign(given, given + count);
    next_key = 0;
}
}  // namespace fuzz

namespace fake {
void reset_keys() {
    keys.clear();
    next_key = 0;
}
}  // namespace fake

namespace pc {

bool enhanced_keyboard() { return enhanced; }

uint16_t read_key(bool) {
    if (next_key < keys.size()) return keys[next_key++].word;
    return enter;
}

bool key_waiting(bool) { return next_key < keys.size() && keys[next_key].waiting; }

void begin_key_input() {}
void end_key_input() {}

}  // namespace pc
