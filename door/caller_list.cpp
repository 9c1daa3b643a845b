// Reading back the door's own display file: the box's lines exactly, and between them
// data lines of the form the record writes (six blanks, hh:mm:ss, two blanks, NODE n:,
// then caller text with nothing a BBS acts on).
#include "door/caller_list.h"

#include "door/door.h"
#include "door/node_files.h"
#include "services/channels.h"

namespace {

// The data line's start as a pattern: 'd' stands for a digit.
constexpr char data_line_start[] = "      dd:dd:dd  NODE ";
constexpr int16_t data_line_start_length = sizeof data_line_start - 1;
constexpr int16_t max_node_digits = 3;
constexpr int16_t list_channel = 5;  // beside the side files' channels

bool is_digit(uint8_t byte) { return byte >= '0' && byte <= '9'; }

bool is_data_line(const ByteString& line) {
    int16_t length = line.length();
    if (length <= data_line_start_length) return false;
    for (int16_t i = 0; i < data_line_start_length; ++i) {
        char pattern = data_line_start[i];
        if (pattern == 'd' ? !is_digit(line[i]) : line[i] != static_cast<uint8_t>(pattern))
            return false;
    }
    int16_t at = data_line_start_length;
    while (at < length && is_digit(line[at])) ++at;
    int16_t digits = static_cast<int16_t>(at - data_line_start_length);
    if (digits == 0 || digits > max_node_digits || at == length || line[at] != ':') return false;
    for (; at < length; ++at)
        if (acted_on_by_bbs(line[at])) return false;
    return true;
}

bool is_line(LineKind read, const ByteString& line, const uint8_t* expected, int16_t size) {
    if (read != LineKind::line || line.length() != size) return false;
    for (int16_t i = 0; i < size; ++i)
        if (line[i] != expected[i]) return false;
    return true;
}

LineKind next_line(ByteString& line) {
    return read_bounded_line(list_channel, line, listed_line_room);
}

// The data lines of the box, or 0; with a channel (not 0), prints the first count data
// lines to it on the way.
int16_t walk_box(int16_t channel, int16_t count) {
    ByteString line;
    const BoxLines box = box_lines();
    if (!is_line(next_line(line), line, box.top, box.width)) return 0;
    if (!is_line(next_line(line), line, box.side, box.width)) return 0;
    for (int16_t data_lines = 0; data_lines <= max_listed_callers; ++data_lines) {
        LineKind read = next_line(line);
        if (is_line(read, line, box.side, box.width)) {
            bool bottom = is_line(next_line(line), line, box.bottom, box.width);
            bool after = next_line(line) != LineKind::end_of_file;
            return bottom && !after && data_lines > 0 ? data_lines : 0;
        }
        if (read != LineKind::line || !is_data_line(line)) return 0;
        if (channel != 0 && data_lines < count) {
            select_output(channel);  // each file statement ends the last one's target
            print_line(line);
        }
    }
    return 0;
}

// Walks the file's box on its own channel, closed again after.
int16_t walk_list(const char* full_path, int16_t channel, int16_t count) {
    if (!open_channel_if_found(text_view(full_path), list_channel)) return 0;
    int16_t listed = walk_box(channel, count);
    close_channel(list_channel);
    return listed;
}

}  // namespace

int16_t listed_callers(const char* full_path) { return walk_list(full_path, 0, 0); }

void print_listed_callers(const char* full_path, int16_t count, int16_t channel) {
    if (count > 0) walk_list(full_path, channel, count);
}
