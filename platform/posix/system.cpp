// Version, environment, clock, code locations, standard handles, console output,
// Ctrl-C checking, handlers and the end of the program, on Linux.
//
// Ctrl-C checking stands in as the disposition of SIGINT: checking off = SIGINT ignored.
// Switching it off remembers the disposition it replaces; switching it on gives that
// back (the default action when SIGINT was already ignored then).
// The handlers that DOS programs take over have one counterpart here: SIGQUIT (Ctrl-\)
// is ignored while the handlers are taken, so that it cannot end the program without its
// end sequence; give_back_handlers restores the disposition found by take_handlers.
// SIGINT is left to Ctrl-C checking and to the keyboard's line input.
// A broken standard output must not end the program before its end sequence, as SIGPIPE
// would: it is ignored from the first call of a run (dos_version) and while the handlers
// are taken, so a write to it just fails; the disposition found at that first call is
// given back with the handlers and to a child (as the child's start disposition).
// Taking the handlers, which the start does after the command line is answered and before
// any file is touched, also takes the run lock of the drives (run_lock.h), so --help
// waits for no other run; the wait for a key after emptying the type-ahead lets go of it
// until the key has come.
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "platform/pc.h"
#include "platform/posix/cp437.h"
#include "platform/posix/display.h"
#include "platform/posix/host_hints.h"
#include "platform/posix/keyboard.h"
#include "platform/posix/run_lock.h"
#include "platform/posix/signals.h"
#include "platform/posix/system.h"
#include "platform/posix/terminal.h"
#include "platform/posix/terminal_kind.h"

extern "C" char** environ;
// Start of the program's image, set by the linker.
extern "C" const char __executable_start[];

namespace {

std::string& environment() {
    static std::string block;
    return block;
}
bool environment_built = false;

struct sigaction interrupt_before_off;  // SIGINT as it was when checking went off
bool interrupt_saved = false;

struct sigaction quit_before_taken;  // SIGQUIT as it was before take_handlers
bool handlers_are_taken = false;

struct sigaction pipe_at_first_call;  // SIGPIPE as the first call found it
bool pipe_kept = false;

struct sigaction ignoring() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    return ignore;
}

void ignore_broken_pipe() {
    struct sigaction ignore = ignoring();
    sigaction(SIGPIPE, &ignore, pipe_kept ? nullptr : &pipe_at_first_call);
    pipe_kept = true;
}

void set_disposition(int signal_number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

// Waits up to timeout_ms for input on fd.
bool input_within(int fd, int timeout_ms) {
    pollfd watch{fd, POLLIN, 0};
    int ready;
    do ready = poll(&watch, 1, timeout_ms);
    while (ready < 0 && errno == EINTR);
    return ready > 0;
}

}  // namespace

void posix::rebuild_environment_block() {
    std::string& block = environment();
    block.clear();
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        block += *entry;
        block += '\0';
    }
    block += '\0';  // the empty entry that ends the block
    environment_built = true;
}

void posix::give_back_broken_pipe() {
    if (pipe_kept) sigaction(SIGPIPE, &pipe_at_first_call, nullptr);
}

bool posix::broken_pipe_ignored_at_start() {
    if (pipe_kept) return pipe_at_first_call.sa_handler == SIG_IGN;
    struct sigaction now {};
    sigaction(SIGPIPE, nullptr, &now);
    return now.sa_handler == SIG_IGN;
}

uint16_t pc::dos_version() {
    if (!pipe_kept) ignore_broken_pipe();  // before the first byte a run may write
    return 0x0500;
}

const char* pc::environment_block() {
    if (!environment_built) posix::rebuild_environment_block();
    return environment().data();
}

pc::TimeOfDay pc::time_of_day() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    return TimeOfDay{static_cast<uint8_t>(local.tm_hour), static_cast<uint8_t>(local.tm_min),
                     static_cast<uint8_t>(local.tm_sec),
                     static_cast<uint8_t>(now.tv_nsec / 10000000)};
}

void pc::code_location(const void* address, uint16_t* segment, uint16_t* offset) {
    uintptr_t distance =
        reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(__executable_start);
    *segment = static_cast<uint16_t>(distance >> 16);
    *offset = static_cast<uint16_t>(distance);
}

uint16_t pc::device_info(uint16_t handle) {
    // A terminal is the console, for input and output alike, as CON is on DOS.
    if (isatty(handle)) return device_is_device | device_console_in | device_console_out;
    return 0;
}

// A byte of 128 or more reaches a UTF-8 terminal as its glyph; controls stay controls.
void pc::direct_console_out(uint8_t byte) {
    posix::flush_terminal();
    char bytes[4] = {static_cast<char>(byte)};
    ssize_t count = 1;
    if (byte >= 0x80 && isatty(1))
        count = posix::cp437_glyph(byte, posix::terminal_kind().charset, bytes);
    ssize_t done;
    do done = write(1, bytes, static_cast<size_t>(count));
    while (done < 0 && errno == EINTR);
    if (done == count) posix::display_direct_output(byte);
}

void pc::flush_type_ahead() {
    posix::discard_key_buffer();
    int fd = posix::terminal_fd();
    if (fd >= 0) tcflush(fd, TCIFLUSH);
}

void pc::flush_type_ahead_and_wait_key() {
    posix::discard_key_buffer();
    int fd = posix::terminal_fd();
    if (fd < 0) return;
    posix::flush_terminal();
    termios raw;
    if (tcgetattr(fd, &raw) != 0) return;
    raw.c_lflag &= ~(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~(IXON | ICRNL);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // TCSAFLUSH also empties the type-ahead. In the modes the terminal has, the key
    // that ends the wait is Enter, and the terminal echoes what is typed.
    bool line_mode = !posix::change_modes(fd, raw, TCSAFLUSH);
    if (line_mode) tcflush(fd, TCIFLUSH);
    char key[16];
    ssize_t got = 0;
    posix::pause_run_lock();
    // A termination signal ends the wait: the program is on its way out.
    while (!posix::termination_pending() && (got = read(fd, key, 1)) < 0 && errno == EINTR) {}
    // The rest of a key's sequence (an arrow sends three bytes) belongs to the same key.
    while (got > 0 && input_within(fd, 30)) got = read(fd, key, sizeof key);
    posix::resume_run_lock();
    if (line_mode) posix::display_cursor_moved();
    posix::give_back_modes();
}

bool pc::break_checking() {
    struct sigaction now {};
    sigaction(SIGINT, nullptr, &now);
    return now.sa_handler != SIG_IGN;
}

void pc::set_break_checking(bool on) {
    struct sigaction now {};
    if (!on) {
        // Ignored in the same call that tells what it replaces; over an ignored SIGINT
        // that changes nothing.
        struct sigaction ignore = ignoring();
        sigaction(SIGINT, &ignore, &now);
        if (now.sa_handler != SIG_IGN) {
            interrupt_before_off = now;
            interrupt_saved = true;
        }
        return;
    }
    sigaction(SIGINT, nullptr, &now);
    if (now.sa_handler == SIG_IGN) {
        if (interrupt_saved && interrupt_before_off.sa_handler != SIG_IGN)
            sigaction(SIGINT, &interrupt_before_off, nullptr);
        else
            set_disposition(SIGINT, SIG_DFL);
    }
}

void pc::take_handlers() {
    if (handlers_are_taken) return;
    struct sigaction ignore = ignoring();
    sigaction(SIGQUIT, &ignore, &quit_before_taken);
    ignore_broken_pipe();
    handlers_are_taken = true;
    // Before the termination signals are caught: a run still waiting for the lock, with
    // nothing done yet, ends at once by such a signal.
    posix::take_run_lock();
    posix::take_termination_signals();
}

void pc::give_back_handlers() {
    if (!handlers_are_taken) return;
    sigaction(SIGQUIT, &quit_before_taken, nullptr);
    posix::give_back_broken_pipe();
    handlers_are_taken = false;
}

void pc::exit_program(uint8_t code) {
    pc::end_key_input();  // never leave the terminal in raw mode
    posix::leave_cursor_below_output();
    posix::flush_terminal();
    posix::give_back_modes();  // a give-back that failed before
    posix::end_as_terminated();
    if (code != 0) posix::write_host_hint();  // a failure the host's set-up caused
    _exit(code);
}
