// The termination signals, SIGTERM and SIGHUP (see signals.h).
#include "platform/posix/signals.h"

#include <signal.h>
#include <unistd.h>

namespace {

constexpr int termination_signals[] = {SIGTERM, SIGHUP};

volatile sig_atomic_t arrived = 0;  // the first termination signal, 0 before any
bool taken = false;

void on_termination(int signal_number) {
    if (arrived == 0) arrived = signal_number;
}

}  // namespace

namespace posix {

void take_termination_signals() {
    if (taken) return;
    taken = true;
    for (int signal_number : termination_signals) {
        struct sigaction before {};
        sigaction(signal_number, nullptr, &before);
        if (before.sa_handler == SIG_IGN) continue;
        struct sigaction recorded {};
        recorded.sa_handler = on_termination;
        sigemptyset(&recorded.sa_mask);
        for (int other : termination_signals) sigaddset(&recorded.sa_mask, other);
        // No SA_RESTART: a wait for a key or for the end prompt's key is cut short.
        recorded.sa_flags = 0;
        sigaction(signal_number, &recorded, nullptr);
    }
}

bool termination_pending() { return arrived != 0; }

void record_pending_termination() {
    sigset_t pending;
    if (!taken || sigpending(&pending) != 0) return;
    for (int signal_number : termination_signals)
        if (arrived == 0 && sigismember(&pending, signal_number)) arrived = signal_number;
}

void end_as_terminated() {
    int signal_number = arrived;
    if (signal_number == 0) return;
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(signal_number, &default_action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal_number);
    _exit(128 + signal_number);  // not reached: the default action ends the program
}

}  // namespace posix
