// A child process whose standard output is a pipe: what it wrote and how it ended.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

// Runs body in a child whose standard output is a pipe; gives back what it wrote and
// its exit code (-1 when it did not exit normally).
inline std::string output_of_child(const std::function<void()>& body, int* exit_code) {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    pid_t child = fork();
    if (child == 0) {
        dup2(ends[1], 1);
        close(ends[0]);
        close(ends[1]);
        body();
        _exit(0);
    }
    close(ends[1]);
    std::string got;
    char buffer[256];
    ssize_t n;
    while ((n = read(ends[0], buffer, sizeof buffer)) > 0) got.append(buffer, n);
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return got;
}
