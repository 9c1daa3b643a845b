// Handles known to be at their start (see file_positions.h): a bit for each of the
// descriptors 3 to 63. The standard handles are written behind these calls' backs (the
// terminal), so they are never known.
#include "platform/posix/drives/file_positions.h"

namespace posix {
namespace {

constexpr int first_known = 3;
constexpr int known_count = 64;
uint64_t known_at_start = 0;

bool is_followed(int fd) { return fd >= first_known && fd < known_count; }

}  // namespace

void position_at_start(int fd) {
    if (is_followed(fd)) known_at_start |= uint64_t{1} << fd;
}

void position_unknown(uint16_t fd) {
    if (is_followed(fd)) known_at_start &= ~(uint64_t{1} << fd);
}

void positions_unknown() { known_at_start = 0; }

bool is_at_start(uint16_t fd) {
    return is_followed(fd) && (known_at_start & (uint64_t{1} << fd)) != 0;
}

}  // namespace posix
