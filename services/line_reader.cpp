// Line reads through one small buffer on the reader itself: no channel and no string
// space, so a file of any size costs the same few bytes.
#include "services/line_reader.h"

#include "platform/pc.h"
#include "services/dos_errors.h"
#include "services/program_frame.h"
#include "services/statement.h"

namespace {

constexpr uint8_t carriage_return = 0x0D;
constexpr uint8_t line_feed = 0x0A;

}  // namespace

LineReader::LineReader(const char* full_path) {
    SERVICE_STATEMENT();
    pc::DosResult opened = pc::open_file(full_path, pc::Access::read);
    if (opened.error == pc::dos_file_not_found || opened.error == pc::dos_path_not_found) {
        ended_ = true;
        return;
    }
    if (opened.error != 0) raise_error(input_open_error(opened.error));
    open_ = true;
    handle_ = opened.value;
}

LineReader::~LineReader() {
    if (open_) pc::close_file(handle_);
}

int LineReader::next_byte() {
    if (ended_) return -1;
    if (next_ == count_) {
        pc::DosResult read = pc::read_file(handle_, buffer_, buffer_size);
        if (read.error != 0) raise_error(file_io_error(read.error));
        count_ = read.value < buffer_size ? read.value : buffer_size;
        next_ = 0;
        if (count_ == 0) {
            ended_ = true;
            return -1;
        }
    }
    return buffer_[next_++];
}

LineRead LineReader::next(uint8_t* line, int16_t room) {
    SERVICE_STATEMENT();
    int16_t length = 0;
    int byte = next_byte();
    if (byte < 0) return {LineKind::end_of_file, 0};
    for (; byte >= 0 && byte != carriage_return && byte != line_feed; byte = next_byte()) {
        if (length == room) break;
        line[length++] = static_cast<uint8_t>(byte);
    }
    if (byte == carriage_return && next_byte() == line_feed) return {LineKind::line, length};
    ended_ = true;
    return {LineKind::not_a_line, length};
}
