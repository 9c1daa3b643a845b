// What the line readers of the drop files share: a numbered line, trimmed, and the port
// of the form COMn that the record shows with its colon.
#include "door/drop_file.h"
#include "services/channels.h"

namespace {

bool is_blank(uint8_t byte) { return byte == ' ' || byte == '\t'; }
bool is_digit(uint8_t byte) { return byte >= '0' && byte <= '9'; }
uint8_t upper(uint8_t byte) { return byte >= 'a' && byte <= 'z' ? byte - ('a' - 'A') : byte; }

void trim(ByteString& text) {
    int16_t start = 0, end = text.length();
    while (start < end && is_blank(text[start])) ++start;
    while (end > start && is_blank(text[end - 1])) --end;
    if (start == 0 && end == text.length()) return;
    text = ByteString::part_of(text, start, int16_t(end - start));
}

}  // namespace

void read_line_number(int16_t channel, int16_t& lines_read, int16_t line_number,
                      ByteString& target) {
    while (lines_read < line_number) {
        read_line(channel, target);
        ++lines_read;
    }
    trim(target);
}

void mend_com_port(ByteString& port) {
    if (port.length() < 4 || upper(port[0]) != 'C' || upper(port[1]) != 'O' ||
        upper(port[2]) != 'M')
        return;
    for (int16_t i = 3; i < port.length(); ++i) {
        if (!is_digit(port[i])) return;
    }
    port.append(ByteString(":"));
}
