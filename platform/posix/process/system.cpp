// Version, environment, clock, code locations, standard handles, console output,
// Ctrl-C checking, handlers and the end of the program, on Linux.
//
// Ctrl-C checking stands in as the disposition of SIGINT (checking off = SIGINT ignored),
// and the handlers that DOS programs take over as SIGQUIT, SIGPIPE and the termination
// signals: signals.h owns every disposition.
// Taking the handlers, which the start does after the command line is answered and before
// any file is touched, also takes the run lock of the drives (run_lock.h), so --help
// waits for no other run; the wait for a key after emptying the type-ahead lets go of it
// until the key has come.
#include <errno.h>
#include <poll.h>
#include <string.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "platform/pc.h"
#include "platform/posix/drives/run_lock.h"
#include "platform/posix/hints/host_hints.h"
#include "platform/posix/process/signals.h"
#include "platform/posix/process/system.h"
#include "platform/posix/terminal/cp437.h"
#include "platform/posix/terminal/display.h"
#include "platform/posix/terminal/keyboard.h"
#include "platform/posix/terminal/standard_output.h"
#include "platform/posix/terminal/terminal.h"
#include "platform/posix/terminal/terminal_kind.h"
#include "platform/posix/write_all.h"

extern "C" char** environ;
// Start of the program's image, set by the linker.
extern "C" const char __executable_start[];

namespace {

// The environment block as DOS keeps it; entries beyond what it holds are left out (a DOS
// environment holds at most 32 KiB).
constexpr size_t environment_size = 65536;
char environment[environment_size];
bool environment_built = false;
bool handlers_are_taken = false;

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
    size_t used = 0;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        size_t length = strlen(*entry) + 1;
        if (length >= environment_size - used) break;
        memcpy(environment + used, *entry, length);
        used += length;
    }
    environment[used] = '\0';  // the empty entry that ends the block
    environment_built = true;
}

uint16_t pc::dos_version() {
    posix::ignore_broken_pipe();  // before the first byte a run may write
    return 0x0500;
}

const char* pc::environment_block() {
    if (!environment_built) posix::rebuild_environment_block();
    return environment;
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

pc::CodeLocation pc::code_location(const void* address) {
    uintptr_t distance =
        reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(__executable_start);
    return CodeLocation{static_cast<uint16_t>(distance >> 16), static_cast<uint16_t>(distance)};
}

uint16_t pc::device_info(uint16_t handle) {
    // A terminal is the console, for input and output alike, as CON is on DOS.
    if (posix::is_terminal(handle))
        return device_is_device | device_console_in | device_console_out;
    return 0;
}

// A byte of 128 or more reaches a UTF-8 terminal as its glyph; controls stay controls.
void pc::direct_console_out(uint8_t byte) {
    size_t gathered;
    if (posix::standard_output_gathered()) {
        if (posix::gather_standard_output(&byte, 1, &gathered) == 0)
            posix::display_direct_output(byte);
        return;
    }
    posix::flush_terminal();
    char bytes[4] = {static_cast<char>(byte)};
    int count = 1;
    if (byte >= 0x80) count = posix::cp437_glyph(byte, posix::terminal_kind().charset, bytes);
    if (posix::write_all(1, bytes, static_cast<size_t>(count)) == 0)
        posix::display_direct_output(byte);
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
    termios found;
    if (tcgetattr(fd, &found) != 0) return;
    // TCSAFLUSH also empties the type-ahead. In the modes the terminal has, the key
    // that ends the wait is Enter, and the terminal echoes what is typed.
    bool line_mode = !posix::change_modes(fd, posix::raw_modes(found), TCSAFLUSH);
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

bool pc::break_checking() { return !posix::interrupt_ignored(); }

void pc::set_break_checking(bool on) { posix::set_interrupt_ignored(!on); }

void pc::take_handlers() {
    if (handlers_are_taken) return;
    handlers_are_taken = true;
    posix::take_handler_signals();
    // Before the termination signals are caught: a run still waiting for the lock, with
    // nothing done yet, ends at once by such a signal.
    posix::take_run_lock();
    posix::take_termination_signals();
}

void pc::give_back_handlers() {
    if (!handlers_are_taken) return;
    handlers_are_taken = false;
    posix::give_back_handler_signals();
}

void pc::exit_program(uint8_t code) {
    pc::end_key_input();  // never leave the terminal in raw mode
    posix::leave_cursor_below_output();
    posix::flush_terminal();
    posix::give_back_modes();  // a give-back that failed before
    posix::end_as_terminated();
    posix::write_host_hint(code != 0);  // a failure the host's set-up caused, or a notice
    _exit(code);
}
