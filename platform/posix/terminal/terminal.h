// The display's terminal on Linux: which descriptor it is, one output buffer that
// reaches it in one write per flush, and its modes while the program changes them.
#pragma once
#include <stddef.h>
#include <termios.h>

namespace posix {

// Standard output when it is a terminal, else the controlling terminal, else -1.
int terminal_fd();
// Whether fd is a terminal. The standard handles are probed once, at their first ask
// (use_terminal probes them again).
bool is_terminal(int fd);
// Queues bytes for the terminal; flush_terminal writes them with one write (and what
// waits for a standard output that is no terminal, standard_output.h).
void terminal_write(const char* bytes, size_t count);
void flush_terminal();
// The display's terminal is fd from now on (-1: none, an in-memory screen nobody sees);
// queued bytes are dropped and the display starts afresh. For tests.
void use_terminal(int fd);

// The one raw mode of the terminal, made from the modes it has: no echo, no line
// editing, no signals, no flow control, input bytes as typed (CR stays CR), and a read
// returns as soon as one byte is there.
termios raw_modes(termios found);

// Puts the terminal fd in modes (tcsetattr with when), keeping the modes it had, to be
// given back; while a give-back is owed, the modes kept are those found first. False
// when the modes could not be set: the terminal keeps the modes it has.
bool change_modes(int fd, const termios& modes, int when);
// The modes kept by change_modes back on their terminal; nothing when none are owed.
// A give-back that fails stays owed, and the program's exit tries it again.
void give_back_modes();
// For the stop and continue handlers (async-signal-safe): while modes are owed, the
// terminal's own back before a stop, and the program's again after it.
void modes_before_stop();
void modes_after_continue();

}  // namespace posix
