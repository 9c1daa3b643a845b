// The keyboard BIOS on Linux. While a line is read (begin_key_input to end_key_input)
// the display's terminal is in raw mode: no echo, no line editing, no signals, so Ctrl-C
// arrives as the byte 3. SIGINT received meanwhile stands in for Ctrl-Break and gives
// the key word 0. end_key_input gives the terminal modes and SIGINT back and may be
// called any number of times, from the program's exit too.
// A terminal that cannot be put in raw mode is read in the modes it has: whole lines,
// echoed by the terminal, Ctrl-C as SIGINT, and Enter arriving as LF (ICRNL), which is
// taken as the CR of Enter, so the line can still end.
// While read_key waits for a key with nothing typed, the run lock is let go (run_lock.h).
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include "platform/pc.h"
#include "platform/posix/drives/run_lock.h"
#include "platform/posix/process/signals.h"
#include "platform/posix/terminal/display.h"
#include "platform/posix/terminal/key_decoder.h"
#include "platform/posix/terminal/keyboard.h"
#include "platform/posix/terminal/terminal.h"
#include "platform/posix/terminal/terminal_kind.h"

namespace {

// The rest of an escape sequence follows its ESC within this time; after it a lone ESC
// is the Esc key.
constexpr int sequence_wait_ms = 50;
constexpr size_t byte_buffer_size = 64;
constexpr size_t key_buffer_size = 32;
constexpr uint16_t ctrl_break = 0x0000;

struct KeyInput {
    bool active;                      // between begin_key_input and end_key_input
    int fd;                           // where keys come from while active; -1: nowhere
    bool line_mode;                   // raw mode could not be set: LF stands for Enter
    sigset_t waiting_mask;            // lets SIGINT through while waiting for bytes
    bool hung_up;                     // the terminal ended: every read is Ctrl-Break
    uint8_t bytes[byte_buffer_size];  // read, not yet decoded
    size_t byte_count;
    uint16_t keys[key_buffer_size];  // decoded, not yet handed out
    size_t key_count;
};

KeyInput input;
int chosen_fd = -1;
int key_fd() {
    if (chosen_fd >= 0) return chosen_fd;
    int fd = posix::terminal_fd();
    if (fd < 0 && posix::is_terminal(0)) fd = 0;
    return fd;
}

// Decodes the bytes read so far; an incomplete sequence at the end stays unless its
// time is up.
void decode_bytes(bool time_is_up) {
    while (input.byte_count > 0 && input.key_count < key_buffer_size) {
        posix::DecodedKey decoded = posix::decode_key(input.bytes, input.byte_count, !time_is_up,
                                                      posix::terminal_kind().charset);
        if (decoded.used == 0) break;
        for (size_t i = decoded.used; i < input.byte_count; ++i)
            input.bytes[i - decoded.used] = input.bytes[i];
        input.byte_count -= decoded.used;
        if (decoded.has_key) input.keys[input.key_count++] = decoded.key;
    }
}

void read_available(int fd) {
    if (input.byte_count == byte_buffer_size) return;
    ssize_t got = read(fd, input.bytes + input.byte_count, byte_buffer_size - input.byte_count);
    if (got > 0) {
        if (input.line_mode) {
            for (size_t i = input.byte_count; i < input.byte_count + static_cast<size_t>(got); ++i)
                if (input.bytes[i] == '\n') input.bytes[i] = '\r';
            posix::display_cursor_moved();  // by the terminal's echo
        }
        input.byte_count += static_cast<size_t>(got);
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        input.hung_up = true;
    }
}

enum class Wait { input, timeout, interrupted, hung_up };

// Waits for bytes up to timeout_ms (-1: no limit). SIGINT is let through only while
// waiting, so that it cannot slip in between the check of the flag and the wait.
Wait wait_for_bytes(int fd, int timeout_ms) {
    pollfd watched{fd, POLLIN, 0};
    timespec limit{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
    int ready = ppoll(&watched, 1, timeout_ms < 0 ? nullptr : &limit,
                      input.active ? &input.waiting_mask : nullptr);
    if (ready < 0) return errno == EINTR ? Wait::interrupted : Wait::hung_up;
    if (ready == 0) return Wait::timeout;
    if (watched.revents & POLLIN) return Wait::input;
    return Wait::hung_up;
}

// The next decoded key as the chosen functions give it.
bool take_key(bool enhanced, uint16_t* key) {
    while (input.key_count > 0) {
        uint16_t next = input.keys[0];
        for (size_t i = 1; i < input.key_count; ++i) input.keys[i - 1] = input.keys[i];
        --input.key_count;
        if (enhanced) {
            *key = next;
            return true;
        }
        if (posix::standard_key(next, key)) return true;
    }
    return false;
}

bool key_ready(bool enhanced) {
    if (enhanced) return input.key_count > 0;
    uint16_t key;
    for (size_t i = 0; i < input.key_count; ++i)
        if (posix::standard_key(input.keys[i], &key)) return true;
    return false;
}

}  // namespace

namespace posix {

void discard_key_buffer() {
    input.byte_count = 0;
    input.key_count = 0;
}

void keep_typed_ahead(const uint8_t* bytes, size_t count) {
    size_t room = byte_buffer_size - input.byte_count;
    if (count > room) count = room;
    for (size_t i = 0; i < count; ++i) input.bytes[input.byte_count++] = bytes[i];
    decode_bytes(false);
}

void use_key_input(int fd) {
    chosen_fd = fd;
    input.hung_up = false;
    discard_key_buffer();
}

}  // namespace posix

bool pc::enhanced_keyboard() { return true; }

void pc::begin_key_input() {
    if (input.active) return;
    input.fd = key_fd();
    input.line_mode = false;
    termios found;
    // TCSANOW keeps what was typed ahead.
    if (input.fd >= 0 && tcgetattr(input.fd, &found) == 0)
        input.line_mode = !posix::change_modes(input.fd, posix::raw_modes(found), TCSANOW);
    posix::catch_break(&input.waiting_mask);
    input.active = true;
    posix::display_line_input(posix::LineInput::active);
}

void pc::end_key_input() {
    if (!input.active) return;
    input.active = false;
    posix::display_line_input(posix::LineInput::ended);
    posix::give_back_modes();
    input.line_mode = false;
    posix::release_break();
}

uint16_t pc::read_key(bool enhanced) {
    posix::flush_terminal();
    int fd = input.active ? input.fd : key_fd();
    for (;;) {
        uint16_t key;
        if (take_key(enhanced, &key)) return key;
        if (posix::break_arrived()) {
            posix::forget_break();
            return ctrl_break;
        }
        // A termination signal ends the line as a break does; the end sequence follows.
        if (posix::termination_pending()) return ctrl_break;
        if (fd < 0 || input.hung_up) {
            // No keyboard, or its terminal is gone: nothing can end the line but a break.
            posix::discard_key_buffer();
            return ctrl_break;
        }
        bool part_waiting = input.byte_count > 0;
        if (!part_waiting) posix::pause_run_lock();  // other runs go on while no key comes
        Wait waited = wait_for_bytes(fd, part_waiting ? sequence_wait_ms : -1);
        posix::resume_run_lock();
        switch (waited) {
        case Wait::input:
            read_available(fd);
            decode_bytes(false);
            break;
        case Wait::timeout: decode_bytes(true); break;
        case Wait::interrupted: break;
        case Wait::hung_up: input.hung_up = true; break;
        }
    }
}

bool pc::key_waiting(bool enhanced) {
    if (posix::break_arrived()) return true;
    int fd = input.active ? input.fd : key_fd();
    if (fd >= 0 && !input.hung_up && wait_for_bytes(fd, 0) == Wait::input) {
        read_available(fd);
        decode_bytes(false);
    }
    return key_ready(enhanced);
}
