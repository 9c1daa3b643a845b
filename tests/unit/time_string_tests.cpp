// The time of day in the display record: rounded to the nearest second, never wrapped.
#include <gtest/gtest.h>

#include <string>

#include "door/door.h"
#include "services/program_frame.h"
#include "support/fake_system.h"

namespace {

TEST(TimeString, RoundsToTheNearestSecond) {
    struct Case {
        pc::TimeOfDay clock;
        const char* expected;
    };
    // The fourth field rounds up from 50, and the carry runs through seconds, minutes and hours:
    // 9:59:59 with 50 gives 10:00:00, but 23:59:59 with 50 gives 24:00:00, not 00:00:00.
    const Case cases[] = {
        {{12, 0, 0, 49}, "12:00:00"},   {{12, 0, 0, 50}, "12:00:01"},
        {{9, 59, 59, 50}, "10:00:00"},  {{23, 59, 59, 49}, "23:59:59"},
        {{23, 59, 59, 50}, "24:00:00"}, {{0, 0, 0, 0}, "00:00:00"},
        {{7, 5, 9, 62}, "07:05:10"},    {{23, 59, 59, 99}, "24:00:00"},
    };
    for (const Case& c : cases) {
        fake::reset_machine();
        fake::set_time(c.clock);
        std::string shown;
        fake::run_program([&] {
            start_program("TOLVA   ");
            ByteString value = time_string();
            // Copies by explicit length, so no terminator is needed, into a string that outlives
            // the lambda's local value for the comparison below.
            shown.assign(reinterpret_cast<const char*>(value.bytes()), value.length());
        });
        EXPECT_EQ(shown, c.expected);
    }
}

}  // namespace
