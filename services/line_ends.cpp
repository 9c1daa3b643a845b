// Text line ends on reading (see line_ends.h).
#include "services/line_ends.h"

#include "platform/pc.h"

namespace {

constexpr uint8_t carriage_return = 0x0D;
constexpr uint8_t line_feed = 0x0A;

}  // namespace

bool LineEnds::carriage_return_before(uint8_t byte) {
    before_last_ = after_carriage_return_;
    // When a lone LF gets a CR put in, the flag set below makes this test false for the same LF
    // offered again.
    bool put_in = byte == line_feed && !after_carriage_return_ && pc::lone_line_feed_ends_line();
    after_carriage_return_ = put_in || byte == carriage_return;
    return put_in;
}

uint8_t LineEnds::read_once(uint8_t byte) {
    if (!carriage_return_before(byte)) return byte;
    carriage_return_before(byte);  // the line feed itself, after the carriage return
    return carriage_return;
}
