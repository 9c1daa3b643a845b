// One run at a time per drive on Linux, as DOS runs one program at a time. Each mapped
// drive's root holds a lock file, .tolva.lock, made with the read and write bits of the
// classes that may write that root (owner, group, others), so only a user who could
// write the drive can open it for writing and hold its write lock (fcntl). The host's
// root "/" is never locked: a run with no drive mapping (drive C is "/") takes no lock;
// neither does a drive whose root cannot be opened or lies on a read-only file system.
// Any other drive whose lock file cannot be held (no regular file at the name, no right
// to open it, none made) ends the run at once with a line on standard error that names
// the lock file and the fix, exit code 255, nothing done: a sysop whose runs may not
// write a drive's root makes the lock file ahead, owned by the runs' user. A run holds
// the locks from the start (when the handlers are taken, after the command line) to its
// end, and lets go of them only while it waits for a key (or for the bytes of a
// redirected standard input). A lock file renamed or replaced while a run holds it is
// taken anew, before the run's next command or write.
// A wait for another run's lock over a second says so once on standard error (drive, lock
// file, the holder's process id); after lock_wait_limit_seconds the run ends with a
// report there and exit code 255, writing nothing more. SIGTERM and SIGHUP end the wait.
#pragma once

namespace posix {

constexpr int lock_wait_limit_seconds = 10;

// Takes the lock of every mapped drive, waiting while another run holds one. Done once
// per process, when the run takes the handlers (the interpreter never takes it).
void take_run_lock();
// Around a wait for a key: lets the other runs go on, then takes the lock again (a
// termination signal during that wait ends the program at once, killed by it).
void pause_run_lock();
void resume_run_lock();
// Before a command or a write: when a lock file's name no longer names the file locked,
// the file it names now is locked (waiting as at the start).
void confirm_run_lock();
// Before a read of standard input: when it is a pipe or a device with no byte there yet,
// the lock is let go until one comes (a redirected input stands for typed keys).
void wait_for_standard_input();

}  // namespace posix
