// The command tail on DOS: the tail in the program segment prefix (count byte at 80h,
// text from 81h); "/?" with blanks around it asks for the usage.
#include "platform/dos/dos_calls.h"

namespace {

constexpr uint16_t tail_count = 0x80;
constexpr uint16_t tail_text = 0x81;

bool is_blank(uint8_t byte) { return byte == ' ' || byte == '\t'; }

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
