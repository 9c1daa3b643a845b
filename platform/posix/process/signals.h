// The one owner of the program's signal dispositions on Linux. Ctrl-C checking, line
// input, the handlers and a child's start ask here; nothing else calls sigaction.
//
// SIGINT: ignored while Ctrl-C checking is off, caught while a line is read (Ctrl-Break),
// ignored while a child runs; otherwise as the program found it.
// SIGQUIT: ignored while the handlers are taken, so that Ctrl-\ cannot end the program
// without its end sequence, and while a child runs.
// SIGPIPE: ignored from the run's first call on, so a write to a broken standard output
// just fails; given back with the handlers.
// SIGTERM, SIGHUP: while the handlers are taken such a signal does not kill the program
// on the spot: it is recorded, the program goes on to its end sequence at the next point
// where it would wait (a key, the end prompt) or at its normal end, so that buffered
// text is written out and the terminal given back; then the program ends as one killed
// by that signal. A signal that was ignored when the program started stays ignored.
// Each disposition is set only when it changes: the owner knows what is in place. What is
// given back (Ctrl-C checking on, the handlers given back, the end of a child) is put in
// place when the program next waits (settle_dispositions): given back and taken again in
// between, as around the interpreter, or given back at the end, it is never set.
#pragma once
#include <signal.h>

namespace posix {

// SIGPIPE ignored from now on (the first call of a run).
void ignore_broken_pipe();

// Ctrl-C checking: off = SIGINT ignored; on gives back what it replaced (the default
// action when SIGINT was already ignored then).
bool interrupt_ignored();
void set_interrupt_ignored(bool ignored);

// Around a line of keyboard input: SIGINT caught and blocked but while waiting (the
// signal mask that lets it through is *waiting_mask), then given back as it was.
void catch_break(sigset_t* waiting_mask);
void release_break();
// SIGINT has arrived since catch_break or the last ask; asking forgets it.
bool break_arrived();
void forget_break();

// take_handlers and give_back_handlers: SIGQUIT and SIGPIPE ignored, and as before.
void take_handler_signals();
void give_back_handler_signals();
// From take_handlers on to the end: the termination signals are recorded.
void take_termination_signals();
// From the first change of the terminal's modes on: SIGTSTP (unless it was ignored) gives
// the terminal's modes back before the program stops, SIGCONT sets the program's again
// (terminal.h), as full-screen programs do.
void catch_stops();

// A termination signal has arrived.
bool termination_pending();
// From exit_program, after the end sequence: when a termination signal arrived, the
// program ends killed by it, with its default action; otherwise this returns.
void end_as_terminated();

// Around a child: the parent ignores SIGINT and SIGQUIT while it waits, as system(3)
// does, and every signal is blocked from just before the child starts until
// child_started (*mask_before keeps the mask to give back).
void begin_child(sigset_t* mask_before);
void child_started(const sigset_t& mask_before);
void end_child();
// In the child, before execve: the dispositions it is to start with (SIGINT and SIGQUIT
// back to the default action unless they were ignored before the child, SIGPIPE as the
// program found it at its start, SIGTERM and SIGHUP ignored so that the interpreter
// finishes its command through a hang-up),
// then mask_before as its signal mask. Only system calls: it runs in a vfork child.
void set_child_signals(const sigset_t& mask_before);

// What was given back, put in place: from the waits (the run lock let go, line input).
void settle_dispositions();

// For tests that set dispositions themselves: what is in place is looked at again.
void forget_dispositions();

}  // namespace posix
