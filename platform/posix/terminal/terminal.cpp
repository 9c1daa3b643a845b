// The display's terminal: standard output when it is a terminal, else the controlling
// terminal (/dev/tty), else none. Everything for it is queued and reaches it in one write
// per flush. Its modes, changed for the cursor query, line input and the end prompt,
// are kept here until they are given back; a call cut short by a signal is made again.
// A stop while they are changed gives them back, and going on sets them again.
#include "platform/posix/terminal/terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include "platform/posix/process/signals.h"
#include "platform/posix/terminal/display.h"
#include "platform/posix/terminal/standard_output.h"
#include "platform/posix/write_all.h"

namespace posix {
namespace {

constexpr int not_opened = -2;
// A mode change that keeps failing with EINTR or EAGAIN is given up after this many tries.
constexpr int mode_change_tries = 50;

int display_fd = not_opened;
bool fd_is_own = false;  // opened here, closed when a test picks another
// Bytes for the terminal since the last flush; more than it holds are written out first.
constexpr size_t queue_size = 32768;
char queued[queue_size];
size_t queued_count = 0;

struct KeptModes {
    bool owed = false;  // changed and not yet given back
    int fd = -1;
    termios modes{};
};
KeptModes kept;
termios program_modes{};  // the modes last set, put in place again after a stop
// Clear while kept and program_modes change: the stop handlers leave them alone then.
volatile sig_atomic_t modes_steady = 1;

bool set_modes(int fd, const termios& modes, int when) {
    for (int tries = 0; tries < mode_change_tries; ++tries) {
        if (tcsetattr(fd, when, &modes) == 0) return true;
        if (errno != EINTR && errno != EAGAIN) return false;
    }
    return false;
}

// Standard output when it is a terminal; opened again for reading and writing when its
// descriptor is write-only, since the cursor query and the keys are read from it too.
int open_terminal() {
    if (is_terminal(1)) {
        int flags = fcntl(1, F_GETFL);
        if (flags >= 0 && (flags & O_ACCMODE) == O_RDWR) return 1;
        const char* name = ttyname(1);
        if (name != nullptr) {
            int fd = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (fd >= 0) {
                fd_is_own = true;
                return fd;
            }
        }
        return 1;
    }
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) fd_is_own = true;
    return fd;
}

// What the probe of each standard handle told: 0 not asked, 1 a terminal, 2 none.
int standard_probe[3] = {};

}  // namespace

bool is_terminal(int fd) {
    if (fd < 0 || fd > 2) return isatty(fd) != 0;
    if (standard_probe[fd] == 0) standard_probe[fd] = isatty(fd) ? 1 : 2;
    return standard_probe[fd] == 1;
}

int terminal_fd() {
    if (display_fd == not_opened) display_fd = open_terminal();
    return display_fd;
}

void terminal_write(const char* bytes, size_t count) {
    int fd = terminal_fd();
    if (fd < 0) return;
    if (count > queue_size - queued_count) {
        write_all(fd, queued, queued_count);
        queued_count = 0;
    }
    if (count > queue_size) {
        write_all(fd, bytes, count);
        return;
    }
    memcpy(queued + queued_count, bytes, count);
    queued_count += count;
}

void flush_terminal() {
    flush_standard_output();
    finish_display_frame();
    if (queued_count == 0) return;
    int fd = terminal_fd();
    // A terminal that is gone loses what it would have shown.
    if (fd >= 0) write_all(fd, queued, queued_count);
    queued_count = 0;
}

void use_terminal(int fd) {
    if (fd_is_own && display_fd >= 0) close(display_fd);
    fd_is_own = false;
    display_fd = fd;
    queued_count = 0;
    for (int& probe : standard_probe) probe = 0;
    reset_display();
}

termios raw_modes(termios found) {
    found.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    found.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
    found.c_cc[VMIN] = 1;
    found.c_cc[VTIME] = 0;
    return found;
}

bool change_modes(int fd, const termios& modes, int when) {
    if (kept.owed && kept.fd != fd) give_back_modes();
    catch_stops();
    termios found{};
    if (!kept.owed) {
        if (tcgetattr(fd, &found) != 0) return false;
    }
    modes_steady = 0;
    bool changed = set_modes(fd, modes, when);
    if (changed && !kept.owed) kept = KeptModes{true, fd, found};
    if (changed) program_modes = modes;
    modes_steady = 1;
    return changed;
}

void give_back_modes() {
    if (!kept.owed) return;
    modes_steady = 0;
    if (set_modes(kept.fd, kept.modes, TCSANOW)) kept.owed = false;
    modes_steady = 1;
}

void modes_before_stop() {
    if (modes_steady && kept.owed) tcsetattr(kept.fd, TCSANOW, &kept.modes);
}

void modes_after_continue() {
    if (modes_steady && kept.owed) tcsetattr(kept.fd, TCSANOW, &program_modes);
}

}  // namespace posix
