// The program's signal dispositions (see signals.h). Each signal's disposition in place
// is known here after the first look, so a disposition already in place is not set again.
// A disposition given back (Ctrl-C checking on, the handlers given back, the end of a
// child) is only wanted at first: it is put in place when the program next waits (the
// run lock let go, line input), so that one given back and taken again in between (around
// the interpreter) is never set at all, nor one given back at the end.
#include "platform/posix/process/signals.h"

#include <errno.h>
#include <unistd.h>

#include "platform/posix/terminal/terminal.h"

namespace {

// What is known of one signal: found at the first look, in place now, and wanted (what
// the program asked for last; it differs from now while a give-back waits).
struct Disposition {
    int number;
    bool known;
    struct sigaction found;
    struct sigaction now;
    struct sigaction wanted;
};

Disposition interrupt_signal{SIGINT, false, {}, {}, {}};
Disposition quit_signal{SIGQUIT, false, {}, {}, {}};
Disposition pipe_signal{SIGPIPE, false, {}, {}, {}};
Disposition terminate_signal{SIGTERM, false, {}, {}, {}};
Disposition hang_up_signal{SIGHUP, false, {}, {}, {}};
Disposition* const termination_signals[] = {&terminate_signal, &hang_up_signal};
Disposition stop_signal{SIGTSTP, false, {}, {}, {}};
Disposition continue_signal{SIGCONT, false, {}, {}, {}};
Disposition* const job_control_signals[] = {&stop_signal, &continue_signal};
Disposition* const all_signals[] = {&interrupt_signal, &quit_signal,    &pipe_signal,
                                    &terminate_signal, &hang_up_signal, &stop_signal,
                                    &continue_signal};

struct sigaction interrupt_before_off;  // SIGINT as checking found it when it went off
bool interrupt_saved = false;
struct sigaction interrupt_before_break;  // SIGINT around line input
sigset_t mask_before_break;
bool break_caught = false;
struct sigaction quit_before_taken;  // SIGQUIT as take_handler_signals found it
bool handler_signals_taken = false;
bool termination_taken = false;
bool stops_caught = false;
struct sigaction interrupt_before_child, quit_before_child;

volatile sig_atomic_t break_pressed = 0;
volatile sig_atomic_t arrived = 0;  // the first termination signal, 0 before any

void on_break(int) { break_pressed = 1; }

void on_termination(int signal_number) {
    if (arrived == 0) arrived = signal_number;
}

struct sigaction action_of(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    return action;
}

// A stop (kill -TSTP) gives the terminal its own modes back and stops as the default
// action does; SIGCONT (fg) puts the program's modes in place again.
void on_continue(int) {
    int saved = errno;
    posix::modes_after_continue();
    errno = saved;
}

void on_stop(int) {
    int saved = errno;
    posix::modes_before_stop();
    struct sigaction stop = action_of(SIG_DFL);
    sigaction(SIGTSTP, &stop, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(SIGTSTP);  // stopped here until continued
    sigaction(SIGTSTP, &stop_signal.now, nullptr);
    posix::modes_after_continue();
    errno = saved;
}

bool is_handler(const struct sigaction& action) {
    return action.sa_handler != SIG_IGN && action.sa_handler != SIG_DFL;
}

bool same(const struct sigaction& a, const struct sigaction& b) {
    return a.sa_handler == b.sa_handler && a.sa_flags == b.sa_flags;
}

// The disposition the program wants (after the first look, what is in place).
const struct sigaction& current(Disposition& signal) {
    if (!signal.known) {
        sigaction(signal.number, nullptr, &signal.found);
        signal.now = signal.wanted = signal.found;
        signal.known = true;
    }
    return signal.wanted;
}

// The wanted disposition in place, unless it is there already.
void put_in_place(Disposition& signal) {
    if (!signal.known || same(signal.now, signal.wanted)) return;
    sigaction(signal.number, &signal.wanted, nullptr);
    signal.now = signal.wanted;
}

// Puts action in place now; returns what was wanted before.
struct sigaction install(Disposition& signal, const struct sigaction& action) {
    if (!signal.known) {
        struct sigaction before {};
        sigaction(signal.number, &action, &before);
        signal.found = before;
        signal.now = signal.wanted = action;
        signal.known = true;
        return before;
    }
    struct sigaction before = signal.wanted;
    signal.wanted = action;
    put_in_place(signal);
    return before;
}

// Wants action back, in place at the next settle; returns what was wanted before.
struct sigaction give_back(Disposition& signal, const struct sigaction& action) {
    struct sigaction before = current(signal);
    signal.wanted = action;
    return before;
}

void take_termination_signals_once() {
    if (termination_taken) return;
    termination_taken = true;
    struct sigaction recorded = action_of(on_termination);
    for (Disposition* signal : termination_signals) sigaddset(&recorded.sa_mask, signal->number);
    // No SA_RESTART: a wait for a key or for the end prompt's key is cut short.
    for (Disposition* signal : termination_signals) {
        if (signal->known) {
            if (signal->wanted.sa_handler != SIG_IGN) install(*signal, recorded);
            continue;
        }
        // Set and looked at in one call; one found ignored is ignored again, and counts
        // as not arrived if it came in between.
        struct sigaction before = install(*signal, recorded);
        if (before.sa_handler != SIG_IGN) continue;
        install(*signal, before);
        if (arrived == signal->number) arrived = 0;
    }
}

// In a vfork child: the action, with nothing written to the parent's memory.
void set_in_child(int number, void (*handler)(int)) {
    struct sigaction action = action_of(handler);
    sigaction(number, &action, nullptr);
}

void default_in_child(int number) { set_in_child(number, SIG_DFL); }

}  // namespace

namespace posix {

void ignore_broken_pipe() { install(pipe_signal, action_of(SIG_IGN)); }

bool interrupt_ignored() { return current(interrupt_signal).sa_handler == SIG_IGN; }

void set_interrupt_ignored(bool ignored) {
    if (ignored) {
        struct sigaction replaced = install(interrupt_signal, action_of(SIG_IGN));
        if (replaced.sa_handler != SIG_IGN) {
            interrupt_before_off = replaced;
            interrupt_saved = true;
        }
        return;
    }
    if (!interrupt_ignored()) return;
    if (interrupt_saved && interrupt_before_off.sa_handler != SIG_IGN)
        give_back(interrupt_signal, interrupt_before_off);
    else
        give_back(interrupt_signal, action_of(SIG_DFL));
}

void catch_break(sigset_t* waiting_mask) {
    settle_dispositions();
    if (!break_caught) {
        interrupt_before_break = install(interrupt_signal, action_of(on_break));
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGINT);
        sigprocmask(SIG_BLOCK, &blocked, &mask_before_break);
        break_caught = true;
    }
    break_pressed = 0;
    *waiting_mask = mask_before_break;
    sigdelset(waiting_mask, SIGINT);
}

void release_break() {
    if (!break_caught) return;
    break_caught = false;
    // The disposition first: a SIGINT still pending is then taken as it was before.
    install(interrupt_signal, interrupt_before_break);
    sigprocmask(SIG_SETMASK, &mask_before_break, nullptr);
    break_pressed = 0;
}

bool break_arrived() { return break_pressed != 0; }
void forget_break() { break_pressed = 0; }

void take_handler_signals() {
    if (handler_signals_taken) return;
    handler_signals_taken = true;
    quit_before_taken = install(quit_signal, action_of(SIG_IGN));
    ignore_broken_pipe();
}

void take_termination_signals() { take_termination_signals_once(); }

void catch_stops() {
    if (stops_caught) return;
    stops_caught = true;
    struct sigaction stop = action_of(on_stop), cont = action_of(on_continue);
    stop.sa_flags = cont.sa_flags = SA_RESTART;
    if (current(stop_signal).sa_handler != SIG_IGN) install(stop_signal, stop);
    install(continue_signal, cont);
}

void give_back_handler_signals() {
    if (!handler_signals_taken) return;
    handler_signals_taken = false;
    give_back(quit_signal, quit_before_taken);
    give_back(pipe_signal, pipe_signal.found);
}

bool termination_pending() { return arrived != 0; }

void settle_dispositions() {
    for (Disposition* signal : all_signals) put_in_place(*signal);
}

void forget_dispositions() {
    for (Disposition* signal : all_signals) {
        if (!signal->known) continue;
        sigaction(signal->number, nullptr, &signal->now);
        signal->wanted = signal->now;
    }
}

void end_as_terminated() {
    int signal_number = arrived;
    if (signal_number == 0) return;
    for (Disposition* signal : termination_signals)
        if (signal->number == signal_number) install(*signal, action_of(SIG_DFL));
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal_number);
    _exit(128 + signal_number);  // not reached: the default action ends the program
}

void begin_child(sigset_t* mask_before) {
    interrupt_before_child = install(interrupt_signal, action_of(SIG_IGN));
    quit_before_child = install(quit_signal, action_of(SIG_IGN));
    current(pipe_signal);
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, mask_before);
}

void child_started(const sigset_t& mask_before) { sigprocmask(SIG_SETMASK, &mask_before, nullptr); }

void end_child() {
    give_back(interrupt_signal, interrupt_before_child);
    give_back(quit_signal, quit_before_child);
}

void set_child_signals(const sigset_t& mask_before) {
    if (interrupt_before_child.sa_handler != SIG_IGN) default_in_child(SIGINT);
    if (quit_before_child.sa_handler != SIG_IGN) default_in_child(SIGQUIT);
    if (pipe_signal.now.sa_handler == SIG_IGN && pipe_signal.found.sa_handler != SIG_IGN)
        default_in_child(SIGPIPE);
    // The interpreter finishes its command through a hang-up: the program defers the
    // signal and ends by it afterwards.
    for (Disposition* signal : termination_signals) set_in_child(signal->number, SIG_IGN);
    for (Disposition* signal : job_control_signals)
        if (signal->known && is_handler(signal->now)) default_in_child(signal->number);
    sigprocmask(SIG_SETMASK, &mask_before, nullptr);
}

}  // namespace posix
