// Load and execute on Linux: the program file is a DOS path resolved on the drives; the
// child is started directly (vfork and execve, never through a shell) with
// argv = {host path, "/C", command text} taken from the command tail (just {host path}
// for an empty tail), the same environment, working directory and open descriptors.
// While it runs the parent ignores SIGINT and SIGQUIT, as system(3) does; the child
// starts with the dispositions signals.h gives it (SIGTERM and SIGHUP ignored, so a
// hang-up lets it finish its erase). The program goes on only once the child has ended.
#include <errno.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/pc.h"
#include "platform/posix/drives/dos_paths.h"
#include "platform/posix/drives/file_positions.h"
#include "platform/posix/drives/host_directory.h"
#include "platform/posix/drives/name_listing.h"
#include "platform/posix/drives/run_lock.h"
#include "platform/posix/hints/host_errors.h"
#include "platform/posix/hints/host_hints.h"
#include "platform/posix/process/signals.h"
#include "platform/posix/terminal/terminal.h"

extern "C" char** environ;

namespace {

// The arguments a command tail stands for: the text after "/C " up to the CR.
struct TailArguments {
    bool any;
    bool switch_c;  // the tail starts with "/C "
    char text[256];
};

void take_arguments(const uint8_t* tail, TailArguments* arguments) {
    arguments->any = false;
    arguments->switch_c = false;
    arguments->text[0] = '\0';
    if (tail == nullptr || tail[0] == 0) return;
    const uint8_t* text = tail + 1;
    size_t count = tail[0];
    size_t length = 0;
    while (length < count && text[length] != '\r' && text[length] != '\0') ++length;
    arguments->any = true;
    if (length >= 3 && text[0] == '/' && (text[1] == 'C' || text[1] == 'c') && text[2] == ' ') {
        arguments->switch_c = true;
        text += 3;
        length -= 3;
    }
    for (size_t i = 0; i < length; ++i) arguments->text[i] = static_cast<char>(text[i]);
    arguments->text[length] = '\0';
}

// Why the program file that the lookup found cannot be started (an errno), or 0.
// Whether this user may execute it, the start itself tells (EACCES).
int check_program(const posix::HostPath& entry) {
    if (!entry.exists) return ENOENT;
    struct stat info = entry.status;
    if (!entry.has_status) {
        if (int error = posix::status_at(AT_FDCWD, entry.host, &info)) return error;
    }
    if (!S_ISREG(info.st_mode)) return EACCES;
    if ((info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0) return EACCES;
    return 0;
}

// Starts argv[0]; 0 with *child, or the errno of the start (vfork's or execve's, which
// the child leaves in the memory it shares with the parent until it has gone on).
int start_child(char* const argv[], pid_t* child) {
    volatile int exec_error = 0;
    sigset_t mask_before;
    posix::begin_child(&mask_before);
    pid_t started = vfork();
    if (started == 0) {
        posix::set_child_signals(mask_before);
        execve(argv[0], argv, environ);
        exec_error = errno;
        _exit(127);
    }
    int error = started < 0 ? errno : exec_error;
    posix::child_started(mask_before);
    if (started > 0 && error != 0) {
        int status;
        while (waitpid(started, &status, 0) < 0 && errno == EINTR) {}
    }
    *child = started;
    return error;
}

constexpr int wait_attempts = 100;

// How the child ended, for a hint should a file it was to erase still be there.
void record_end(int status) {
    int signal_number = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    posix::note_interpreter_end(signal_number, WIFEXITED(status) ? WEXITSTATUS(status) : 0);
}

// Waits until the child has ended. A wait that fails for another reason than a signal is
// tried again while the child is still there; ECHILD with the child gone means it was
// reaped already (SIGCHLD ignored). False when it cannot be waited for: it is killed.
bool wait_for_child(pid_t child) {
    for (int attempt = 0; attempt < wait_attempts;) {
        int status;
        if (waitpid(child, &status, 0) == child) {
            record_end(status);
            return true;
        }
        if (errno == EINTR) continue;
        if (kill(child, 0) != 0 && errno == ESRCH) return true;
        ++attempt;
        usleep(1000);
    }
    kill(child, SIGKILL);
    int status;
    return waitpid(child, &status, 0) == child;
}

}  // namespace

pc::DosResult pc::execute(const char* program_path, const uint8_t* command_tail) {
    posix::confirm_run_lock();  // the command erases: under the lock the other runs see
    posix::positions_unknown();
    posix::note_interpreter_end(0, 0);
    posix::HostPath entry = posix::resolve_dos_path(program_path);
    if (entry.error != 0) {
        posix::note_interpreter(program_path, entry, entry.error);
        return posix::failure(posix::dos_error_on_the_way(entry.error));
    }
    int unusable = check_program(entry);
    posix::note_interpreter(program_path, entry, unusable);
    if (unusable != 0) return posix::failure_from_errno(unusable);

    static TailArguments arguments;
    take_arguments(command_tail, &arguments);
    static char slash_c[] = "/C";
    char* argv[4] = {entry.host, nullptr, nullptr, nullptr};
    if (arguments.any && arguments.switch_c) {
        argv[1] = slash_c;
        argv[2] = arguments.text;
    } else if (arguments.any) {
        argv[1] = arguments.text;
    }

    posix::flush_terminal();
    pid_t child;
    int start_error = start_child(argv, &child);
    uint16_t result = 0;
    if (start_error == EACCES) posix::note_interpreter(program_path, entry, EACCES);
    if (start_error != 0)
        result = posix::dos_error_of_start(start_error);
    else if (!wait_for_child(child))
        result = pc::dos_access_denied;
    posix::end_child();
    posix::forget_listings();  // the child may have changed any directory
    if (result != 0) return posix::failure(result);
    return posix::success(0);
}
