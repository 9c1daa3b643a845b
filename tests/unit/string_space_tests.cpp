// ByteString values in the string space: copies, joins, limits, compaction.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "services/byte_string.h"
#include "services/program_frame.h"
#include "services/string_space.h"
#include "support/bytes.h"
#include "support/fake_system.h"

namespace {

using toolkit::text_of;

class StringSpaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake::reset_machine();
        // The program is started but not ended, and -1 is what run_program returns when its
        // routine comes back without ending the program. The string space thus stays ready for the
        // values the tests make afterwards. The ASSERT keeps a test from running when the start
        // fails.
        ASSERT_EQ(fake::run_program([] { start_program("TEST    "); }), -1);
    }
};

TEST_F(StringSpaceTest, AssignmentCopiesTheBytes) {
    char source[] = "Doe";
    ByteString value;
    value = ByteView(reinterpret_cast<const uint8_t*>(source), 3);
    // Changed after the assignment: a value that merely pointed at source would now read "Xoe".
    source[0] = 'X';
    EXPECT_EQ(text_of(value), "Doe");
}

// What door/ did by hand before: a value made from a local array is returned after the
// array is gone. Its bytes are its own copy in the string space.
[[gnu::noinline]] ByteString value_from_local_bytes(uint8_t first) {
    const uint8_t text[4] = {first, 'o', 'e', '!'};
    return ByteString::copy_of(text, sizeof text);
}

// A call of its own, not inlined, so that its array is likely to cover the stack the previous call
// used. Bytes still read from there would then show as X.
[[gnu::noinline]] void overwrite_stack() {
    volatile uint8_t junk[256];
    for (uint8_t& byte : const_cast<uint8_t(&)[256]>(junk)) byte = 'X';
}

TEST_F(StringSpaceTest, AValueFromBytesOwnsACopyInTheStringSpace) {
    ByteString value = value_from_local_bytes('D');
    overwrite_stack();
    EXPECT_EQ(text_of(value), "Doe!");
    pc::Memory memory = pc::string_space_memory();
    EXPECT_GE(value.bytes(), memory.base);
    EXPECT_LT(value.bytes(), memory.base + memory.size);
}

TEST_F(StringSpaceTest, EqualityIsByteForByteAndLengthSensitive) {
    struct Case {
        const char* name;
        ByteString a;
        ByteString b;
        bool equal;
    };
    // These values take room in the string space, so they can be made only after SetUp has started
    // the program. A default value and one made from an empty text count as equal, and a shorter
    // value doesn't equal a longer one that begins with it.
    Case cases[] = {
        {"same bytes", ByteString("John Doe"), ByteString("John Doe"), true},
        {"letter case differs", ByteString("John Doe"), ByteString("john doe"), false},
        {"trailing blank", ByteString("Doe"), ByteString("Doe "), false},
        {"two empties", ByteString(), ByteString(""), true},
        {"prefix", ByteString("Do"), ByteString("Doe"), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.a == c.b, c.equal) << c.name;
}

TEST_F(StringSpaceTest, JoinsUpTo32767BytesAndRaises5Beyond) {
    static uint8_t block[255];
    for (uint8_t& byte : block) byte = 'x';
    ByteString value;
    int code = fake::run_program([&] {
        for (int i = 0; i < 128; ++i) value.append(block, 255);  // 32640 bytes
        value.append(block, 127);                                // 32767
        // 32767 is the largest length a signed 16-bit number can hold. It is checked inside the
        // run because the next append raises the error and ends the program.
        EXPECT_EQ(value.length(), 32767);
        value.append(block, 1);
    });
    EXPECT_EQ(code, 5);
    EXPECT_NE(fake::standard_output().find("Illegal function call"), std::string::npos);
}

TEST_F(StringSpaceTest, CompactionKeepsLiveValuesAndMovesThem) {
    // Fill the space with values, release every other one, then ask for a block that
    // only fits after compacting.
    static uint8_t bytes[8000];
    // The letters repeat every 26 bytes, so a block copied to the wrong offset is noticed unless
    // the shift is a multiple of 26.
    for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<uint8_t>('a' + i % 26);
    ByteString values[20];
    // Each value has its own length, 7000 to 7019, so values exchanged by mistake would show.
    for (int i = 0; i < 20; ++i) values[i].append(bytes, static_cast<int16_t>(7000 + i));
    // Releasing the even ones leaves gaps of about 7000 bytes with a live value between each two.
    // None of these gaps can hold 24000 bytes in one piece.
    for (int i = 0; i < 20; i += 2) values[i] = ByteString();
    ByteString big;
    int code = fake::run_program([&] {
        big.append(bytes, 8000);
        big.append(bytes, 8000);
        big.append(bytes, 8000);
    });
    // -1 means that the routine came back, so none of the three joins raised an error.
    EXPECT_EQ(code, -1) << fake::standard_output();
    EXPECT_EQ(big.length(), 24000);
    for (int i = 1; i < 20; i += 2) {
        ASSERT_EQ(values[i].length(), 7000 + i);
        // bytes() is asked for again after the joins, since compaction moves the values and an
        // address taken earlier would no longer hold.
        EXPECT_EQ(0, std::memcmp(values[i].bytes(), bytes, 7000 + i)) << "value " << i;
    }
}

TEST_F(StringSpaceTest, RunningOutRaises14) {
    static uint8_t bytes[30000];
    ByteString values[8];
    int code = fake::run_program([&] {
        // Eight times 30000 is 240000 bytes, more than the space has. The first append without
        // room ends the program, and the loop with it.
        for (ByteString& value : values) value.append(bytes, sizeof bytes);
    });
    EXPECT_EQ(code, 14);
    EXPECT_NE(fake::standard_output().find("Out of string space"), std::string::npos);
}

// The topmost value grows where it stands; a value with another live one above it moves
// to a new block, and the one above keeps its bytes.
TEST_F(StringSpaceTest, JoiningGrowsTheTopmostValueInPlace) {
    ByteString low, high;
    low = ByteString("low");
    // Made after low, so its block lies above and is the topmost one.
    high = ByteString("high");
    const uint8_t* high_before = high.bytes();
    high.append(ByteString(" value"));
    EXPECT_EQ(high.bytes(), high_before) << "the topmost block grows in place";
    EXPECT_EQ(text_of(high), "high value");

    // high now stands directly above low, so low can't grow without running into it and has to
    // move.
    const uint8_t* low_before = low.bytes();
    low.append(ByteString(" value"));
    EXPECT_NE(low.bytes(), low_before) << "a lower block is copied";
    EXPECT_EQ(text_of(low), "low value");
    EXPECT_EQ(text_of(high), "high value");
    low.append(ByteString("!"));
    EXPECT_EQ(text_of(low), "low value!");

    // Both values must read the same afterwards, although compaction may move them and has to
    // close the gap left by the old block of low.
    StringSpace::compact();
    EXPECT_EQ(text_of(low), "low value!");
    EXPECT_EQ(text_of(high), "high value");
}

// A text built piece by piece needs room for itself once, not for two copies.
TEST_F(StringSpaceTest, BuildingTheLongestTextNeedsItsLengthOnce) {
    struct Case {
        const char* name;
        uint32_t space;
        bool fits;
    };
    // The 64 bytes to spare leave some room for bookkeeping but far too little for a second copy,
    // which would bring the need to about 65534 bytes. Joining by way of a full new copy would
    // therefore fail the first case.
    const Case cases[] = {
        {"just over the text", 32767 + 64, true},
        {"just under the text", 32767 - 64, false},
    };
    static uint8_t piece[255];
    for (uint8_t& byte : piece) byte = 'p';
    for (const Case& c : cases) {
        fake::reset_machine();
        fake::set_string_space_size(c.space);
        ByteString value;
        int code = fake::run_program([&] {
            // The reset undid the start made in SetUp, so the program is started again here, after
            // the size of the string space has been set.
            start_program("TEST    ");
            for (int i = 0; i < 128; ++i) value.append(piece, 255);  // 32640 bytes
            value.append(piece, 127);                                // 32767
        });
        if (c.fits) {
            EXPECT_EQ(code, -1) << c.name << ": " << fake::standard_output();
            ASSERT_EQ(value.length(), 32767) << c.name;
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(value.bytes()), 32767),
                      std::string(32767, 'p'))
                << c.name;
        } else {
            EXPECT_EQ(code, 14) << c.name;
            EXPECT_NE(fake::standard_output().find("Out of string space"), std::string::npos)
                << c.name;
        }
    }
}

TEST_F(StringSpaceTest, SelfAppendDoublesTheValue) {
    ByteString value;
    value = ByteString("ab");
    // Source and target are the same value. Its two bytes must still be read correctly while the
    // value grows, and the length to add is the one before the join: 2 + 2 = 4.
    value.append(value);
    EXPECT_EQ(text_of(value), "abab");
}

}  // namespace
