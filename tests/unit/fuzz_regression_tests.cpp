// Faults that fuzzing found, kept as tests.
#include <gtest/gtest.h>

#include <cstdint>

#include "services/byte_string.h"
#include "services/program_frame.h"
#include "support/fake_system.h"

namespace {

// Found by fuzz_channel_path under UBSan: blocks of the string space were laid out on
// 4-byte steps, so a value after one of odd length had its header (a pointer and a
// count, 8-byte aligned on a 64-bit host) at a misaligned address.
TEST(FuzzRegression, StringSpaceValuesAfterOddLengthsKeepTheirHeadersAligned) {
    fake::reset_machine();
    ASSERT_EQ(fake::run_program([] { start_program("TEST    "); }), -1);
    struct Case {
        const char* name;
        ByteString first;
    };
    Case cases[] = {
        {"1 byte", ByteString("C")},
        {"5 bytes", ByteString("C:\\QD")},
        {"6 bytes", ByteString("COM1: ")},
        {"9 bytes", ByteString("sysop.dat")},
    };
    for (Case& c : cases) {
        ByteString first, second;
        first = c.first;
        second = ByteString("Tolva");
        // A value's bytes follow its header directly.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(first.bytes()) % alignof(void*), 0u) << c.name;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(second.bytes()) % alignof(void*), 0u) << c.name;
    }
}

}  // namespace
