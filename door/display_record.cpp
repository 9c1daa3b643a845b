// The display record: a double-line box with single-line sides around the data line,
// which runs free of the box: time, node, caller, place, port and speed, the caller's
// four values with the bytes a BBS acts on replaced.
#include "door/caller_list.h"
#include "door/door.h"
#include "door/node_files.h"
#include "services/channels.h"
#include "services/clock.h"
#include "services/version.h"

namespace {

constexpr int box_width = 72;

struct BoxLine {
    uint8_t bytes[box_width];
};

// Four blanks, the left corner in column 5, fill, a caption from column caption_at + 1,
// the right corner in column 72.
constexpr BoxLine make_box_line(uint8_t left, uint8_t fill, uint8_t right, const char* caption,
                                int caption_at) {
    BoxLine line{};
    for (int i = 0; i < 4; ++i) line.bytes[i] = ' ';
    line.bytes[4] = left;
    for (int i = 5; i < box_width - 1; ++i) line.bytes[i] = fill;
    for (int i = 0; caption[i] != 0; ++i)
        line.bytes[caption_at + i] = static_cast<uint8_t>(caption[i]);
    line.bytes[box_width - 1] = right;
    return line;
}

constexpr BoxLine box_top = make_box_line(0xC9, 0xCD, 0xBB, "[ Registered - I made it! ]", 7);
constexpr BoxLine box_side = make_box_line(0xB3, ' ', 0xB3, "", 0);
constexpr BoxLine box_bottom = make_box_line(0xC8, 0xCD, 0xBC, "[ TOLVA v" TOLVA_VERSION " ]", 46);

void print_box_line(int16_t channel, const BoxLine& line) {
    select_output(channel);
    print_line(ByteView(line.bytes, box_width));
}

uint8_t two_digits_tens(uint8_t value) { return static_cast<uint8_t>('0' + value / 10); }
uint8_t two_digits_units(uint8_t value) { return static_cast<uint8_t>('0' + value % 10); }

}  // namespace

ByteString time_string() {
    ClockReading now = read_clock();
    uint8_t hours = now.hours, minutes = now.minutes, seconds = now.seconds;
    if (now.hundredths >= 50 && ++seconds == 60) {
        seconds = 0;
        if (++minutes == 60) {
            minutes = 0;
            ++hours;
        }
    }
    const uint8_t text[8] = {two_digits_tens(hours),   two_digits_units(hours),   ':',
                             two_digits_tens(minutes), two_digits_units(minutes), ':',
                             two_digits_tens(seconds), two_digits_units(seconds)};
    return ByteString::copy_of(text, sizeof text);
}

namespace {

// The caller's data line: time, node, caller, place, port and speed.
void print_data_line(const Caller& caller) {
    const ByteString gap3("   ");
    const ByteString gap2("  ");
    print_text(gap3);
    print_text(gap3);
    print_text(time_string());
    print_text(gap2);
    print_text("NODE ");
    print_text(text_view(node_number(caller.node).digits));
    print_text(":");
    print_caller_text(caller.name);
    print_text(gap3);
    print_text("From:");
    print_caller_text(caller.town);
    print_text(gap3);
    print_caller_text(caller.port);
    print_caller_text(caller.speed);
    print_line("");
}

}  // namespace

BoxLines box_lines() { return {box_top.bytes, box_side.bytes, box_bottom.bytes, box_width}; }

void write_caller_list(int16_t channel, const Caller& caller, const char* list_source,
                       int16_t kept_callers) {
    print_box_line(channel, box_top);
    print_box_line(channel, box_side);
    select_output(channel);
    print_data_line(caller);
    if (list_source != nullptr) print_listed_callers(list_source, kept_callers, channel);
    print_box_line(channel, box_side);
    print_box_line(channel, box_bottom);
}
