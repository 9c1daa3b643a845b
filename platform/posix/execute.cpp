// Load and execute on Linux: the program file is a DOS path resolved on the drives; the
// child is started directly (fork and execv, never through a shell) with
// argv = {host path, "/C", command text} taken from the command tail (just {host path}
// for an empty tail), the same environment, working directory and open descriptors.
// While it runs the parent ignores SIGINT and SIGQUIT, as system(3) does; the child gets
// SIGPIPE as the program found it at its start.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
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
    bool switch_c;      // the tail starts with "/C "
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

// The DOS error for a program file that cannot be started, or 0.
uint16_t check_program(const posix::HostPath& entry) {
    if (entry.error != 0) return entry.error;
    if (!entry.exists) return pc::dos_file_not_found;
    struct stat info;
    if (stat(entry.host.c_str(), &info) != 0) return posix::dos_error_from_errno(errno);
    if (!S_ISREG(info.st_mode)) return pc::dos_access_denied;
    if (access(entry.host.c_str(), X_OK) != 0) return pc::dos_access_denied;
    if ((info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0) return pc::dos_access_denied;
    return 0;
}

// A start that fails after the checks (no interpreter for a script, not a program at all)
// is a program that cannot be run; only a lack of memory says otherwise.
uint16_t start_error(int error) {
    if (error == ENOMEM || error == EAGAIN) return pc::dos_not_enough_memory;
    return pc::dos_access_denied;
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

    // The child tells a failed execv through this pipe; it closes on a successful one.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return posix::failure_from_errno(errno);

    struct sigaction ignore {}, interrupt_before {}, quit_before {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &interrupt_before);
    sigaction(SIGQUIT, &ignore, &quit_before);

    posix::flush_terminal();
    pid_t child = fork();
    if (child == 0) {
        sigaction(SIGINT, &interrupt_before, nullptr);
        sigaction(SIGQUIT, &quit_before, nullptr);
        posix::give_back_broken_pipe();   // an ignored SIGPIPE would outlive execve
        close(report[0]);
        execve(argv[0], argv, environ);
        int error = errno;
        ssize_t ignored = write(report[1], &error, sizeof error);
        (void)ignored;
        _exit(127);
    }
    int fork_error = errno;
    close(report[1]);

    uint16_t result = 0;
    if (child < 0) {
        result = start_error(fork_error);
    } else {
        int error = 0;
        ssize_t got;
        do got = read(report[0], &error, sizeof error);
        while (got < 0 && errno == EINTR);
        if (got == static_cast<ssize_t>(sizeof error)) result = start_error(error);
        int status;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    close(report[0]);
    sigaction(SIGINT, &interrupt_before, nullptr);
    sigaction(SIGQUIT, &quit_before, nullptr);
    if (result != 0) return posix::failure(result);
    return posix::success(0);
}
