// The terminal's key decoder over arbitrary bytes, as they come from the terminal in
// raw mode: the decoder is called the way the keyboard calls it, first allowing more
// bytes to come and, when a sequence is incomplete, again as after the pause.
//
// Properties: every call takes no more bytes than it is given; after the pause it always
// takes at least one, so the bytes are used up; the key words that the standard keyboard
// functions get never carry the enhanced markers 224 or 240 with a scan code.
#include <stddef.h>
#include <stdint.h>

#include "fuzz/fuzz_check.h"
#include "platform/posix/terminal/key_decoder.h"

namespace {

void decode_all(const uint8_t* data, size_t size, posix::Charset charset) {
    size_t position = 0;
    while (position < size) {
        size_t left = size - position;
        posix::DecodedKey decoded = posix::decode_key(data + position, left, true, charset);
        FUZZ_CHECK(decoded.used <= left);
        if (decoded.used == 0) {
            decoded = posix::decode_key(data + position, left, false, charset);
            FUZZ_CHECK(decoded.used >= 1 && decoded.used <= left);
        }
        if (decoded.has_key) {
            uint16_t standard = 0;
            if (posix::standard_key(decoded.key, &standard)) {
                uint8_t character = static_cast<uint8_t>(standard);
                uint8_t scan = static_cast<uint8_t>(standard >> 8);
                FUZZ_CHECK(!(scan != 0 && (character == 224 || character == 240)));
            }
        }
        position += decoded.used;
    }
}

}  // namespace

// The same bytes as a UTF-8 terminal and as a code page 437 terminal sends them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    decode_all(data, size, posix::Charset::utf8);
    decode_all(data, size, posix::Charset::cp437);
    return 0;
}
