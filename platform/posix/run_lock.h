// One run at a time per drive on Linux, as DOS runs one program at a time: a run holds an
// advisory lock (flock) on the root directory of every mapped drive from the start (when
// the handlers are taken, after the command line) to its end, and lets go of it only while it waits
// for a key (or for the bytes of a redirected standard input).
#pragma once

namespace posix {

// Takes the lock of every mapped drive, waiting while another run holds one. Done once
// per process, when the run takes the handlers (the interpreter never takes it).
void take_run_lock();
// Around a wait for a key: lets the other runs go on, then takes the lock again.
void pause_run_lock();
void resume_run_lock();
// Before a read of standard input: when it is a pipe or a device with no byte there yet,
// the lock is let go until one comes (a redirected input stands for typed keys).
void wait_for_standard_input();

}  // namespace posix
