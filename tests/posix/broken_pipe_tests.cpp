// A standard output whose reader has gone: while the handlers are taken, writing to it
// fails with a DOS error instead of SIGPIPE ending the program. (That the first call of
// a run already ignores it is seen by the end-to-end tests: it needs a fresh process.)
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/pc.h"
#include "platform/posix/process/signals.h"

namespace {

bool sigpipe_ignored() {
    struct sigaction now {};
    sigaction(SIGPIPE, nullptr, &now);
    return now.sa_handler == SIG_IGN;
}

// Exit codes of the child.
constexpr int survived = 0;
constexpr int not_ignored = 1;
constexpr int write_succeeded = 2;

// The child's standard output is a pipe with its read end closed and SIGPIPE at its
// default action; the handlers are taken, then both kinds of standard output writes go
// to the pipe. The exit code, or 128 + the signal that ended the child.
int child_with_handlers_taken() {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    close(ends[0]);  // the reader is gone before anything is written
    pid_t child = fork();
    if (child == 0) {
        pc::give_back_handlers();  // whatever an earlier test in this process left
        signal(SIGPIPE, SIG_DFL);
        posix::forget_dispositions();
        dup2(ends[1], 1);
        close(ends[1]);
        pc::take_handlers();
        if (!sigpipe_ignored()) _exit(not_ignored);
        pc::direct_console_out('*');
        pc::DosResult written = pc::write_file(1, "report\r\n", 8);
        _exit(written.error == 0 ? write_succeeded : survived);
    }
    close(ends[1]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

TEST(BrokenPipe, WithTheHandlersTakenWritesFailInsteadOfEndingTheProgram) {
    EXPECT_EQ(child_with_handlers_taken(), survived);
}

}  // namespace
