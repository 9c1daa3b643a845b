// The termination signals, SIGTERM and SIGHUP, on Linux. While the service layer holds
// its handlers, such a signal does not kill the program on the spot: it is recorded, the
// program goes on to its end sequence at the next point where it would wait (a key, the
// end prompt) or at its normal end, so that buffered text is written out and the
// terminal given back; then the program ends as one killed by that signal.
// A signal that was ignored when the program started stays ignored (nohup).
#pragma once

namespace posix {

// From take_handlers: the termination signals are recorded from now on.
void take_termination_signals();
// A termination signal has arrived.
bool termination_pending();
// A termination signal pending (blocked) now is recorded as arrived.
void record_pending_termination();
// From exit_program, after the end sequence: when a termination signal arrived, the
// program ends killed by it, with its default action; otherwise this returns.
void end_as_terminated();

}  // namespace posix
