// What the line readers of the drop files share: the numbered lines of a form, trimmed,
// put to their use in the caller value.
#include "door/drop_file.h"
#include "services/channels.h"

namespace {

bool is_blank(uint8_t byte) { return byte == ' ' || byte == '\t'; }
bool is_digit(uint8_t byte) { return byte >= '0' && byte <= '9'; }
uint8_t upper(uint8_t byte) { return byte >= 'a' && byte <= 'z' ? byte - ('a' - 'A') : byte; }

// The bytes from start up to end of text (blanks at either end left out with trim).
void keep_part(ByteString& text, int16_t start, int16_t end) {
    if (start == 0 && end == text.length()) return;
    text = ByteString::part_of(text, start, int16_t(end - start));
}

void trim(ByteString& text) {
    int16_t start = 0, end = text.length();
    while (start < end && is_blank(text[start])) ++start;
    while (end > start && is_blank(text[end - 1])) --end;
    keep_part(text, start, end);
}

void keep_first_word(ByteString& text) {
    int16_t end = 0;
    while (end < text.length() && !is_blank(text[end])) ++end;
    keep_part(text, 0, end);
}

// The port a DOOR32.SYS comm type stands for.
void port_of_comm_type(ByteString& port) {
    static constexpr char ports[][8] = {"LOCAL:", "COM:", "TELNET:"};
    if (port.length() != 1 || port[0] < '0' || port[0] > '2') return;
    const char* shown = ports[port[0] - '0'];
    int16_t length = 0;
    while (shown[length] != '\0') ++length;
    port = ByteString::copy_of(reinterpret_cast<const uint8_t*>(shown), length);
}

void put_to_use(LineUse use, ByteString& text, Caller& caller) {
    switch (use) {
    case LineUse::port:
        mend_com_port(text);
        caller.port = static_cast<ByteString&&>(text);
        return;
    case LineUse::comm_type:
        port_of_comm_type(text);
        caller.port = static_cast<ByteString&&>(text);
        return;
    case LineUse::port_number:
        caller.port = ByteString("COM");
        caller.port.append(text);
        caller.port.append(ByteString(":"));
        return;
    case LineUse::speed_word: keep_first_word(text); [[fallthrough]];
    case LineUse::speed: caller.speed = static_cast<ByteString&&>(text); return;
    case LineUse::name: caller.name = static_cast<ByteString&&>(text); return;
    case LineUse::last_name:
        if (!caller.name.empty() && !text.empty()) caller.name.append(ByteString(" "));
        caller.name.append(text);
        return;
    case LineUse::town: caller.town = static_cast<ByteString&&>(text); return;
    }
}

}  // namespace

void read_lines_of_form(int16_t channel, const LineOfForm* lines, int16_t count, Caller& caller) {
    caller.town = ByteString();  // none where the form has no town
    int16_t lines_read = 0;
    for (int16_t i = 0; i < count; ++i) {
        ByteString text;
        while (lines_read < lines[i].line) {
            read_line(channel, text);
            ++lines_read;
        }
        trim(text);
        put_to_use(lines[i].use, text, caller);
    }
}

void mend_com_port(ByteString& port) {
    static constexpr char com[] = "COM";
    int16_t i = 0;
    for (; i < port.length(); ++i) {
        bool fits = i < 3 ? upper(port[i]) == uint8_t(com[i]) : is_digit(port[i]);
        if (!fits) return;
    }
    if (i > 3) port.append(ByteString(":"));
}
