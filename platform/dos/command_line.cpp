// The command tail on DOS: the tail in the program segment prefix (count byte at 80h,
// text from 81h); "/?" with blanks around it asks for the usage. A program with switches
// of its own gets the tail split at blanks and tabs into its arguments.
#include "platform/dos/dos_calls.h"

namespace {

constexpr uint16_t tail_count = 0x80;
constexpr uint16_t tail_text = 0x81;
constexpr uint16_t tail_most = 127;  // the PSP's tail never holds more

bool is_blank(uint8_t byte) { return byte == ' ' || byte == '\t'; }

// The tail's words, each ending with a NUL, split once at the first call.
struct Words {
    char text[tail_most + 1];
    const char* starts[tail_most / 2 + 1];
    uint16_t count;
    bool split;
};

Words words;

uint16_t tail_length(uint16_t psp) {
    uint16_t length = dos::peek_byte(psp, tail_count);
    return length < tail_most ? length : tail_most;
}

void split_tail() {
    uint16_t psp = dos::code_segment();
    uint16_t length = tail_length(psp);
    uint16_t used = 0;
    bool in_word = false;
    for (uint16_t at = 0; at < length; ++at) {
        uint8_t byte = dos::peek_byte(psp, static_cast<uint16_t>(tail_text + at));
        if (byte == '\r') break;
        if (is_blank(byte)) {
            if (in_word) words.text[used++] = 0;
            in_word = false;
            continue;
        }
        if (!in_word) words.starts[words.count++] = &words.text[used];
        in_word = true;
        words.text[used++] = static_cast<char>(byte);
    }
    words.text[used] = 0;
    words.split = true;
}

}  // namespace

pc::CommandRequest pc::command_request() {
    uint16_t psp = dos::code_segment();
    uint16_t end = static_cast<uint16_t>(tail_text + dos::peek_byte(psp, tail_count));
    uint16_t at = tail_text;
    while (at < end && is_blank(dos::peek_byte(psp, at))) ++at;
    while (end > at && is_blank(dos::peek_byte(psp, static_cast<uint16_t>(end - 1)))) --end;
    bool slash_question = end - at == 2 && dos::peek_byte(psp, at) == '/' &&
                          dos::peek_byte(psp, static_cast<uint16_t>(at + 1)) == '?';
    return slash_question ? CommandRequest::usage : CommandRequest::run;
}

const char* pc::program_argument(uint16_t index) {
    if (!words.split) split_tail();
    return index < words.count ? words.starts[index] : nullptr;
}
