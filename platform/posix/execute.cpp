// Load and execute on Linux: the program file is a DOS path resolved on the drives; the
// child is started directly (posix_spawn, never through a shell) with
// argv = {host path, "/C", command text} taken from the command tail (just {host path}
// for an empty tail), the same environment, working directory and open descriptors.
// While it runs the parent ignores SIGINT and SIGQUIT, as system(3) does; the child gets
// SIGPIPE as the program found it at its start. The program goes on only once the child
// has ended. The child starts with SIGTERM and SIGHUP ignored: a hang-up to the process
// group while it erases lets it finish its command (the program itself ends at its next
// wait or its end), so no file is left half done; SIGINT stays as the user set it.
#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/pc.h"
#include "platform/posix/dos_paths.h"
#include "platform/posix/host_errors.h"
#include "platform/posix/host_hints.h"
#include "platform/posix/signals.h"
#include "platform/posix/system.h"
#include "platform/posix/terminal.h"

extern "C" char** environ;

namespace {

// The arguments a command tail stands for: the text after "/C " up to the CR.
struct TailArguments {
    bool any;
    bool switch_c;  // the tail starts with "/C "
    std::string text;
};

TailArguments arguments_of(const uint8_t* tail) {
    TailArguments result{false, false, std::string()};
    if (tail == nullptr || tail[0] == 0) return result;
    const uint8_t* text = tail + 1;
    size_t count = tail[0];
    size_t length = 0;
    while (length < count && text[length] != '\r' && text[length] != '\0') ++length;
    result.any = true;
    if (length >= 3 && text[0] == '/' && (text[1] == 'C' || text[1] == 'c') && text[2] == ' ') {
        result.switch_c = true;
        text += 3;
        length -= 3;
    }
    result.text.assign(reinterpret_cast<const char*>(text), length);
    return result;
}

// The DOS error for a program file that cannot be started, or 0, from the status that
// the lookup took. Whether this user may execute it, the start itself tells (EACCES).
uint16_t check_program(const posix::HostPath& entry) {
    if (entry.error != 0) return entry.error;
    if (!entry.exists) return pc::dos_file_not_found;
    struct stat info = entry.status;
    if (!entry.has_status && stat(entry.host.c_str(), &info) != 0)
        return posix::dos_error_from_errno(errno);
    if (!S_ISREG(info.st_mode)) return pc::dos_access_denied;
    if ((info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0) return pc::dos_access_denied;
    return 0;
}

// A start that fails after the checks (no interpreter for a script, not a program at all)
// is a program that cannot be run; only a lack of memory says otherwise.
uint16_t start_error(int error) {
    if (error == ENOMEM || error == EAGAIN) return pc::dos_not_enough_memory;
    return pc::dos_access_denied;
}

// SIGTERM and SIGHUP while the child starts: blocked here and ignored, so the child
// starts with them ignored; one that comes meanwhile stays pending for the program's own
// handler (a blocked signal is kept even while ignored), one pending before is recorded.
struct Shield {
    sigset_t mask_before;
    struct sigaction terminate_before, hang_up_before;
};

void shield_child(Shield* shield) {
    sigset_t both;
    sigemptyset(&both);
    sigaddset(&both, SIGTERM);
    sigaddset(&both, SIGHUP);
    sigprocmask(SIG_BLOCK, &both, &shield->mask_before);
    posix::record_pending_termination();  // ignoring would discard it
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGTERM, &ignore, &shield->terminate_before);
    sigaction(SIGHUP, &ignore, &shield->hang_up_before);
}

void end_shield(const Shield& shield) {
    sigaction(SIGTERM, &shield.terminate_before, nullptr);
    sigaction(SIGHUP, &shield.hang_up_before, nullptr);
    sigprocmask(SIG_SETMASK, &shield.mask_before, nullptr);
}

// The child's dispositions: SIGINT and SIGQUIT back to default unless the program found
// them ignored, as system(3) does; SIGPIPE as the program found it at its start; its
// signal mask the program's own before the shield.
void set_child_signals(posix_spawnattr_t* attributes, const struct sigaction& interrupt_before,
                       const struct sigaction& quit_before, const Shield& shield) {
    sigset_t defaults;
    sigemptyset(&defaults);
    if (interrupt_before.sa_handler != SIG_IGN) sigaddset(&defaults, SIGINT);
    if (quit_before.sa_handler != SIG_IGN) sigaddset(&defaults, SIGQUIT);
    if (!posix::broken_pipe_ignored_at_start()) sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(attributes, &defaults);
    posix_spawnattr_setsigmask(attributes, &shield.mask_before);
    posix_spawnattr_setflags(attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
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
    posix::note_interpreter_end(0, 0);
    posix::HostPath entry = posix::resolve_dos_path(program_path);
    uint16_t unusable = check_program(entry);
    posix::note_interpreter(program_path, entry, unusable);
    if (unusable != 0) return posix::failure(unusable);

    TailArguments arguments = arguments_of(command_tail);
    std::string slash_c = "/C";
    char* argv[4] = {entry.host.data(), nullptr, nullptr, nullptr};
    if (arguments.any && arguments.switch_c) {
        argv[1] = slash_c.data();
        argv[2] = arguments.text.data();
    } else if (arguments.any) {
        argv[1] = arguments.text.data();
    }

    struct sigaction ignore {
    }, interrupt_before{}, quit_before{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &interrupt_before);
    sigaction(SIGQUIT, &ignore, &quit_before);

    Shield shield;
    shield_child(&shield);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    set_child_signals(&attributes, interrupt_before, quit_before, shield);
    posix::flush_terminal();
    // posix_spawn answers a failed execve itself, with its errno.
    pid_t child;
    int spawn_error = posix_spawn(&child, argv[0], nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    end_shield(shield);

    uint16_t result = 0;
    if (spawn_error == EACCES) posix::note_interpreter(program_path, entry, pc::dos_access_denied);
    if (spawn_error != 0)
        result = start_error(spawn_error);
    else if (!wait_for_child(child))
        result = pc::dos_access_denied;
    sigaction(SIGINT, &interrupt_before, nullptr);
    sigaction(SIGQUIT, &quit_before, nullptr);
    if (result != 0) return posix::failure(result);
    return posix::success(0);
}
