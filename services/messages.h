// The message catalogue: every error text and report piece, in one block.
#pragma once
#include <stdint.h>

#include "services/byte_string.h"
#include "services/run_time_error.h"

namespace message {
constexpr uint16_t error_base = 0x1000;  // + code 1 to 255
constexpr uint16_t unprintable_error = 0x10FF;
constexpr uint16_t end_prompt = 0x8007;  // "Hit any key to return to system"
constexpr uint16_t in = 0x8008;          // " in "
constexpr uint16_t module = 0x800B;      // "module "
constexpr uint16_t at_address = 0x800C;  // " at address "
constexpr uint16_t break_text = 0x800D;  // "*Break*"
}  // namespace message

// The entry of an error's text: 0x1000 + code for the codes 1 to 255, else the code.
constexpr uint16_t message_id(RunTimeError error) {
    uint16_t code = static_cast<uint16_t>(error);
    return code <= 0xFF ? static_cast<uint16_t>(message::error_base + code) : code;
}

// Scans the catalogue for id: its text as a constant, or the empty text when the scan
// reaches the end mark (no entry's text is empty). Takes nothing from the string space.
ByteView find_message(uint16_t id);
