// Load and execute on Linux: the program file is a DOS path resolved on the drives; the
// child is started directly (posix_spawn, never through a shell) with
// argv = {host path, "/C", command text} taken from the command tail (just {host path}
// for an empty tail), the same environment, working directory and open descriptors.
// While it runs the parent ignores SIGINT and SIGQUIT, as system(3) does; the child gets
// SIGPIPE as the program found it at its start. The program goes on only once the child
// has ended.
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

// The child's dispositions: SIGINT and SIGQUIT back to default unless the program found
// them ignored, as system(3) does; SIGPIPE as the program found it at its start.
void set_child_signals(posix_spawnattr_t* attributes, const struct sigaction& interrupt_before,
                       const struct sigaction& quit_before) {
    sigset_t defaults;
    sigemptyset(&defaults);
    if (interrupt_before.sa_handler != SIG_IGN) sigaddset(&defaults, SIGINT);
    if (quit_before.sa_handler != SIG_IGN) sigaddset(&defaults, SIGQUIT);
    if (!posix::broken_pipe_ignored_at_start()) sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(attributes, &defaults);
    posix_spawnattr_setflags(attributes, POSIX_SPAWN_SETSIGDEF);
}

constexpr int wait_attempts = 100;

// Waits until the child has ended. A wait that fails for another reason than a signal is
// tried again while the child is still there; ECHILD with the child gone means it was
// reaped already (SIGCHLD ignored). False when it cannot be waited for: it is killed.
bool wait_for_child(pid_t child) {
    for (int attempt = 0; attempt < wait_attempts;) {
        int status;
        if (waitpid(child, &status, 0) == child) return true;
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

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    set_child_signals(&attributes, interrupt_before, quit_before);
    posix::flush_terminal();
    // posix_spawn answers a failed execve itself, with its errno.
    pid_t child;
    int spawn_error = posix_spawn(&child, argv[0], nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);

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
