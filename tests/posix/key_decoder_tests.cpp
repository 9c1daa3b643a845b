// Terminal bytes to PC key words, and the Linux keyboard on a pseudo-terminal: raw mode
// while a line is read, a lone ESC after a pause, SIGINT as Ctrl-Break.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/pc.h"
#include "platform/posix/process/signals.h"
#include "platform/posix/terminal/key_decoder.h"
#include "platform/posix/terminal/keyboard.h"

namespace {

posix::DecodedKey decode(const std::string& bytes, bool more_may_come = false,
                         posix::Charset charset = posix::Charset::utf8) {
    return posix::decode_key(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                             more_may_come, charset);
}

// Every key the bytes give, decoded one after the other as if no more bytes came.
std::vector<uint16_t> decode_all(const std::string& bytes) {
    std::vector<uint16_t> keys;
    size_t at = 0;
    while (at < bytes.size()) {
        posix::DecodedKey key = decode(bytes.substr(at));
        if (key.used == 0) break;
        if (key.has_key) keys.push_back(key.key);
        at += key.used;
    }
    return keys;
}

// Key words as the standard PC keyboard gives them with the enhanced functions.
TEST(KeyDecoder, DecodesWhatTerminalsSendIntoPcKeys) {
    struct Case {
        const char* name;
        std::string bytes;
        uint16_t key;
    };
    const Case cases[] = {
        {"a", "a", 0x1E61},
        {"A", "A", 0x1E41},
        {"z", "z", 0x2C7A},
        {"blank", " ", 0x3920},
        {"1", "1", 0x0231},
        {"!", "!", 0x0221},
        {"0", "0", 0x0B30},
        {"minus", "-", 0x0C2D},
        {"comma", ",", 0x332C},
        {"tilde", "~", 0x297E},
        {"backslash", "\\", 0x2B5C},
        {"Enter (CR)", "\r", 0x1C0D},
        {"Ctrl-J (LF)", "\n", 0x240A},
        {"Tab", "\t", 0x0F09},
        {"Backspace as DEL", "\x7f", 0x0E08},
        {"Backspace as Ctrl-H", "\x08", 0x0E08},
        {"Ctrl-A", "\x01", 0x1E01},
        {"Ctrl-C", "\x03", 0x2E03},
        {"Ctrl-Z", "\x1a", 0x2C1A},
        {"Ctrl-\\", "\x1c", 0x2B1C},
        {"Ctrl-]", "\x1d", 0x1B1D},
        {"Ctrl-^", "\x1e", 0x071E},
        {"Ctrl-_", "\x1f", 0x0C1F},
        {"Ctrl-2 (NUL)", std::string(1, '\0'), 0x0300},
        {"lone Esc", "\x1b", 0x011B},
        {"Up", "\x1b[A", 0x48E0},
        {"Down", "\x1b[B", 0x50E0},
        {"Right", "\x1b[C", 0x4DE0},
        {"Left", "\x1b[D", 0x4BE0},
        {"Up in application mode", "\x1bOA", 0x48E0},
        {"Left in application mode", "\x1bOD", 0x4BE0},
        {"Home CSI H", "\x1b[H", 0x47E0},
        {"End CSI F", "\x1b[F", 0x4FE0},
        {"Home CSI 1~", "\x1b[1~", 0x47E0},
        {"End CSI 4~", "\x1b[4~", 0x4FE0},
        {"Home SS3 H", "\x1bOH", 0x47E0},
        {"End SS3 F", "\x1bOF", 0x4FE0},
        {"Home rxvt 7~", "\x1b[7~", 0x47E0},
        {"End rxvt 8~", "\x1b[8~", 0x4FE0},
        {"Ins", "\x1b[2~", 0x52E0},
        {"Del", "\x1b[3~", 0x53E0},
        {"PgUp", "\x1b[5~", 0x49E0},
        {"PgDn", "\x1b[6~", 0x51E0},
        {"F1 SS3 P", "\x1bOP", 0x3B00},
        {"F2 SS3 Q", "\x1bOQ", 0x3C00},
        {"F3 SS3 R", "\x1bOR", 0x3D00},
        {"F4 SS3 S", "\x1bOS", 0x3E00},
        {"F1 CSI 11~", "\x1b[11~", 0x3B00},
        {"F4 CSI 14~", "\x1b[14~", 0x3E00},
        {"F5", "\x1b[15~", 0x3F00},
        {"F6", "\x1b[17~", 0x4000},
        {"F8", "\x1b[19~", 0x4200},
        {"F10", "\x1b[21~", 0x4400},
        {"F11", "\x1b[23~", 0x8500},
        {"F12", "\x1b[24~", 0x8600},
        {"F1 of the Linux console", "\x1b[[A", 0x3B00},
        {"F5 of the Linux console", "\x1b[[E", 0x3F00},
        {"Ctrl-Left", "\x1b[1;5D", 0x73E0},
        {"Ctrl-Right", "\x1b[1;5C", 0x74E0},
        {"Ctrl-Home", "\x1b[1;5H", 0x77E0},
        {"Ctrl-End", "\x1b[1;5F", 0x75E0},
        {"Ctrl-Up", "\x1b[1;5A", 0x8DE0},
        {"Ctrl-PgUp", "\x1b[5;5~", 0x84E0},
        {"Ctrl-PgDn", "\x1b[6;5~", 0x76E0},
        {"Ctrl-Del", "\x1b[3;5~", 0x93E0},
        {"Shift-Left is Left", "\x1b[1;2D", 0x4BE0},
        {"Alt-Left", "\x1b[1;3D", 0x9B00},
        {"Ctrl-Alt-Left is Ctrl-Left", "\x1b[1;7D", 0x73E0},
        {"Shift-F1", "\x1b[1;2P", 0x5400},
        {"Ctrl-F1", "\x1b[1;5P", 0x5E00},
        {"Alt-F1", "\x1b[1;3P", 0x6800},
        {"Shift-F5", "\x1b[15;2~", 0x5800},
        {"Ctrl-F10", "\x1b[21;5~", 0x6700},
        {"Alt-F12", "\x1b[24;3~", 0x8C00},
        {"Shift-F12", "\x1b[24;2~", 0x8800},
        {"Ctrl-F3 in SS3 form", "\x1bO5R", 0x6000},
        {"Shift-Tab", "\x1b[Z", 0x0F00},
        {"keypad Enter", "\x1bOM", 0xE00D},
        {"Alt-a",
         "\x1b"
         "a",
         0x1E00},
        {"Alt-A",
         "\x1b"
         "A",
         0x1E00},
        {"Alt-m", "\x1bm", 0x3200},
        {"Alt-1",
         "\x1b"
         "1",
         0x7800},
        {"Alt-0",
         "\x1b"
         "0",
         0x8100},
        {"Alt-minus", "\x1b-", 0x8200},
        {"Alt-equals", "\x1b=", 0x8300},
        {"Alt-O after the pause", "\x1bO", 0x1800},
        {"Alt-[ after the pause", "\x1b[", 0x1A00},
        {"Alt-Backspace", "\x1b\x7f", 0x0E00},
        {"Alt-Enter", "\x1b\r", 0x1C00},
        {"a-umlaut in UTF-8 is CP437 132", "\xc3\xa4", 0x0084},
        {"e-acute", "\xc3\xa9", 0x0082},
        {"pound sign", "\xc2\xa3", 0x009C},
        {"block", "\xe2\x96\x88", 0x00DB},
        {"non-breaking space is 255", "\xc2\xa0", 0x00FF},
        {"alpha is 224", "\xce\xb1", 0x00E0},
    };
    for (const Case& c : cases) {
        posix::DecodedKey key = decode(c.bytes);
        EXPECT_EQ(key.used, c.bytes.size()) << c.name;
        EXPECT_TRUE(key.has_key) << c.name;
        EXPECT_EQ(key.key, c.key) << c.name << ": got 0x" << std::hex << key.key;
    }
}

TEST(KeyDecoder, DropsWhatIsNoPcKey) {
    struct Case {
        const char* name;
        std::string bytes;
        size_t used;
    };
    const Case cases[] = {
        {"a stray continuation byte", "\x80", 1},
        {"a byte UTF-8 never has", "\xff", 1},
        {"a lead byte with a bad follower",
         "\xc3"
         "a",
         1},
        {"an unknown CSI sequence", "\x1b[99~", 5},
        {"keypad 5 (CSI E)", "\x1b[E", 3},
        {"a private CSI sequence", "\x1b[?1;2c", 7},
        {"a CSI sequence with three parameters", "\x1b[27;5;9~", 9},
        {"an unknown SS3 sequence", "\x1bOx", 3},
    };
    for (const Case& c : cases) {
        posix::DecodedKey key = decode(c.bytes);
        EXPECT_FALSE(key.has_key) << c.name;
        EXPECT_EQ(key.used, c.used) << c.name;
    }
}

// Characters a UTF-8 terminal sends that no code page 437 byte shows (or only a control
// byte, which would arrive as Ctrl-A, Enter ...): a key that line input refuses with the
// bell, as any untypable key.
TEST(KeyDecoder, CharactersWithoutACodePage437ByteAreUntypable) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"O with stroke (code page 865 has it, 437 not)", "\xc3\x98"},
        {"euro sign", "\xe2\x82\xac"},
        {"a four-byte UTF-8 character", "\xf0\x9f\x98\x80"},
        {"a smiley: the glyph of byte 1 would be Ctrl-A", "\xe2\x98\xba"},
        {"the glyph of byte 13 would be Enter", "\xe2\x99\xaa"},
    };
    for (const Case& c : cases) {
        posix::DecodedKey key = decode(c.bytes);
        EXPECT_EQ(key.used, c.bytes.size()) << c.name;
        EXPECT_TRUE(key.has_key) << c.name;
        EXPECT_EQ(key.key, posix::untypable_key) << c.name << ": got 0x" << std::hex << key.key;
    }
}

// A code page 437 terminal (the locale is not UTF-8) sends each character as its byte.
TEST(KeyDecoder, ACodePage437TerminalSendsTheBytesThemselves) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<uint16_t> keys;
    };
    const Case cases[] = {
        {"a-umlaut is 132", "\x84", {0x0084}},
        {"the square is 254", "\xfe", {0x00FE}},
        {"yen sign 157", "\x9d", {0x009D}},
        {"the UTF-8 of a-umlaut is two characters", "\xc3\xa4", {0x00C3, 0x00A4}},
        {"keys and sequences as on any terminal", "a\x1b[D\r", {0x1E61, 0x4BE0, 0x1C0D}},
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> keys;
        for (size_t at = 0; at < c.bytes.size();) {
            posix::DecodedKey key = decode(c.bytes.substr(at), false, posix::Charset::cp437);
            ASSERT_GE(key.used, 1u) << c.name;
            if (key.has_key) keys.push_back(key.key);
            at += key.used;
        }
        EXPECT_EQ(keys, c.keys) << c.name;
    }
}

TEST(KeyDecoder, WaitsForTheRestOfASequenceWhileMoreMayCome) {
    const std::string partial[] = {"\x1b",   "\x1b[",  "\x1b[1", "\x1b[1;",  "\x1b[1;5", "\x1bO",
                                   "\x1bO5", "\x1b[[", "\xc3",   "\xe2\x96", ""};
    for (const std::string& bytes : partial) {
        posix::DecodedKey key = decode(bytes, true);
        EXPECT_EQ(key.used, 0u) << "bytes of " << bytes.size();
    }
    // With the sequence complete nothing waits.
    EXPECT_EQ(decode("\x1b[1;5D", true).used, 6u);
    EXPECT_EQ(decode("ab", true).used, 1u);
}

TEST(KeyDecoder, SeparatesKeysThatArriveTogether) {
    std::vector<uint16_t> expected = {0x1E61, 0x4BE0, 0x0E08, 0x011B, 0x011B, 0x0084, 0x1C0D};
    EXPECT_EQ(decode_all("a\x1b[D\x7f\x1b\x1b\xc3\xa4\r"), expected);
    // Esc followed by a non-key byte: Esc alone, and the byte on its own.
    EXPECT_EQ(decode_all("\x1b\x01"), (std::vector<uint16_t>{0x011B, 0x1E01}));
    // A sequence cut by another ESC gives up its first bytes.
    EXPECT_EQ(decode_all("\x1b[1\x1b[C"), (std::vector<uint16_t>{0x4DE0}));
}

TEST(KeyDecoder, NeverTakesMoreThanItIsGivenNorNothingWhenComplete) {
    // Every prefix of every byte pair and triple: decoding takes 1 to n bytes, or waits
    // only when more may come.
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; b += 7) {
            for (int c : {0x7e, 0x41, 0x5b, 0x1b, 0x80, 0xa4}) {
                uint8_t bytes[3] = {static_cast<uint8_t>(a), static_cast<uint8_t>(b),
                                    static_cast<uint8_t>(c)};
                for (size_t n = 1; n <= 3; ++n) {
                    for (posix::Charset charset : {posix::Charset::utf8, posix::Charset::cp437}) {
                        posix::DecodedKey done = posix::decode_key(bytes, n, false, charset);
                        ASSERT_GE(done.used, 1u) << a << " " << b << " " << c << " n=" << n;
                        ASSERT_LE(done.used, n);
                        posix::DecodedKey waiting = posix::decode_key(bytes, n, true, charset);
                        ASSERT_LE(waiting.used, n);
                    }
                }
            }
        }
    }
}

TEST(KeyDecoder, StandardFunctionsGiveTheOldKeyWords) {
    struct Case {
        const char* name;
        uint16_t enhanced;
        bool given;
        uint16_t standard;
    };
    const Case cases[] = {
        {"grey Left loses its 224", 0x4BE0, true, 0x4B00},
        {"grey Ctrl-Left", 0x73E0, true, 0x7300},
        {"a letter stays", 0x1E61, true, 0x1E61},
        {"224 typed with Alt and the keypad stays", 0x00E0, true, 0x00E0},
        {"F11 only on the enhanced keyboard", 0x8500, false, 0},
        {"Ctrl-Up only on the enhanced keyboard", 0x8DE0, false, 0},
        {"keypad Enter", 0xE00D, true, 0x1C0D},
    };
    for (const Case& c : cases) {
        uint16_t key = 0;
        EXPECT_EQ(posix::standard_key(c.enhanced, &key), c.given) << c.name;
        if (c.given) {
            EXPECT_EQ(key, c.standard) << c.name;
        }
    }
}

// ---- the keyboard on a pseudo-terminal ------------------------------------------------

class PtyKeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master_, 0);
        ASSERT_EQ(grantpt(master_), 0);
        ASSERT_EQ(unlockpt(master_), 0);
        slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave_, 0);
        posix::use_key_input(slave_);
    }
    void TearDown() override {
        pc::end_key_input();
        posix::use_key_input(-1);
        close(slave_);
        close(master_);
    }
    void send(const std::string& bytes) {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        // The bytes reach the slave side asynchronously.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    termios modes() {
        termios t{};
        tcgetattr(slave_, &t);
        return t;
    }
    int master_ = -1, slave_ = -1;
};

TEST_F(PtyKeyboardTest, RawModeOnlyWhileALineIsReadAndEndingTwiceIsHarmless) {
    termios before = modes();
    ASSERT_TRUE(before.c_lflag & ECHO);
    ASSERT_TRUE(before.c_lflag & ISIG);
    pc::begin_key_input();
    termios during = modes();
    EXPECT_FALSE(during.c_lflag & ECHO);
    EXPECT_FALSE(during.c_lflag & ICANON);
    EXPECT_FALSE(during.c_lflag & ISIG);
    EXPECT_FALSE(during.c_iflag & ICRNL);
    pc::end_key_input();
    termios after = modes();
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    pc::end_key_input();
    EXPECT_EQ(modes().c_lflag, before.c_lflag);
}

TEST_F(PtyKeyboardTest, ReadsDecodedKeysAndTellsWhetherOneIsWaiting) {
    pc::begin_key_input();
    EXPECT_FALSE(pc::key_waiting(true));
    send("N\x1b[1;5D\x03\r");
    EXPECT_TRUE(pc::key_waiting(true));
    EXPECT_EQ(pc::read_key(true), 0x314E);
    EXPECT_EQ(pc::read_key(true), 0x73E0);
    EXPECT_EQ(pc::read_key(false), 0x2E03) << "Ctrl-C is a byte, not a signal";
    EXPECT_EQ(pc::read_key(true), 0x1C0D) << "CR is not turned into LF";
    EXPECT_FALSE(pc::key_waiting(true));
}

TEST_F(PtyKeyboardTest, ALoneEscIsEscAfterAPause) {
    pc::begin_key_input();
    send("\x1b");
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(pc::read_key(true), 0x011B);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(PtyKeyboardTest, SigintWhileWaitingIsCtrlBreakAndItsDispositionComesBack) {
    struct sigaction ignore {
    }, before{}, after{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &before);
    posix::forget_dispositions();
    pc::begin_key_input();
    pthread_t reader = pthread_self();
    std::thread interrupter([reader] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        pthread_kill(reader, SIGINT);
    });
    uint16_t key = pc::read_key(true);
    interrupter.join();
    EXPECT_EQ(key, 0x0000);
    pc::end_key_input();
    sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_IGN);
    sigaction(SIGINT, &before, nullptr);
    posix::forget_dispositions();
}

TEST_F(PtyKeyboardTest, DiscardingTheBufferForgetsKeysTypedAhead) {
    pc::begin_key_input();
    send("abc");
    ASSERT_TRUE(pc::key_waiting(true));
    posix::discard_key_buffer();
    tcflush(slave_, TCIFLUSH);
    EXPECT_FALSE(pc::key_waiting(true));
}

TEST_F(PtyKeyboardTest, AHungUpTerminalGivesCtrlBreak) {
    pc::begin_key_input();
    close(master_);
    master_ = open("/dev/null", O_RDONLY);
    EXPECT_EQ(pc::read_key(true), 0x0000);
}

}  // namespace
