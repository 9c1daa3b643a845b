// Reading back the door's own display file: the box's lines exactly, and between them
// data lines of the form the record writes (six blanks, hh:mm:ss, two blanks, NODE n:,
// then caller text with nothing a BBS acts on).
#include "door/caller_list.h"

#include "door/door.h"
#include "services/channels.h"
#include "services/line_reader.h"

namespace {

constexpr int16_t time_length = 8;  // hh:mm:ss
constexpr int16_t max_node_digits = 3;

bool is_digit(uint8_t byte) { return byte >= '0' && byte <= '9'; }

bool starts_with(const uint8_t* line, int16_t length, const char* text, int16_t at) {
    for (int16_t i = 0; text[i] != 0; ++i) {
        if (at + i >= length || line[at + i] != static_cast<uint8_t>(text[i])) return false;
    }
    return true;
}

// "hh:mm:ss" at at.
bool is_time(const uint8_t* line, int16_t length, int16_t at) {
    if (at + time_length > length) return false;
    for (int16_t i = 0; i < time_length; ++i) {
        bool colon_place = i == 2 || i == 5;
        if (colon_place ? line[at + i] != ':' : !is_digit(line[at + i])) return false;
    }
    return true;
}

bool is_data_line(const uint8_t* line, int16_t length) {
    if (!starts_with(line, length, "      ", 0) || !is_time(line, length, 6)) return false;
    int16_t at = 6 + time_length;
    if (!starts_with(line, length, "  NODE ", at)) return false;
    at += 7;
    int16_t digits = 0;
    while (at < length && is_digit(line[at]) && digits <= max_node_digits) ++at, ++digits;
    if (digits == 0 || digits > max_node_digits || at == length || line[at] != ':') return false;
    for (; at < length; ++at)
        if (acted_on_by_bbs(line[at])) return false;
    return true;
}

bool is_line(const LineRead& read, const uint8_t* line, const uint8_t* expected, int16_t size) {
    if (read.kind != LineKind::line || read.length != size) return false;
    for (int16_t i = 0; i < size; ++i)
        if (line[i] != expected[i]) return false;
    return true;
}

// Walks the box; with print, prints the first count data lines on the way.
int16_t walk_list(const char* full_path, bool print, int16_t count) {
    LineReader reader(full_path);
    uint8_t line[listed_line_room];
    const BoxLines box = box_lines();
    if (!is_line(reader.next(line, listed_line_room), line, box.top, box.width)) return 0;
    if (!is_line(reader.next(line, listed_line_room), line, box.side, box.width)) return 0;
    for (int16_t data_lines = 0; data_lines <= max_listed_callers; ++data_lines) {
        LineRead read = reader.next(line, listed_line_room);
        if (is_line(read, line, box.side, box.width)) {
            bool bottom = is_line(reader.next(line, listed_line_room), line, box.bottom, box.width);
            bool after = reader.next(line, listed_line_room).kind != LineKind::end_of_file;
            return bottom && !after && data_lines > 0 ? data_lines : 0;
        }
        if (read.kind != LineKind::line || !is_data_line(line, read.length)) return 0;
        if (print && data_lines < count) print_line(ByteView(line, read.length));
    }
    return 0;
}

}  // namespace

int16_t listed_callers(const char* full_path) { return walk_list(full_path, false, 0); }

void print_listed_callers(const char* full_path, int16_t count) {
    if (count > 0) walk_list(full_path, true, count);
}
