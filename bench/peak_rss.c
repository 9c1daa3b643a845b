/* peak_rss FILE PROGRAM [ARGUMENT...]: runs the program with this program's descriptors
   and environment, waits, and writes the peak resident memory of its run in KiB (the
   children's ru_maxrss) into FILE; ends with the program's exit code. A child inherits
   the peak of the program that starts it, so this one is small and static, without stdio:
   figures below its own (the floor's line) cannot be told apart. */
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    pid_t child;
    if (posix_spawn(&child, argv[2], NULL, NULL, argv + 2, environ) != 0) return 127;
    int status;
    if (waitpid(child, &status, 0) != child) return 1;
    struct rusage usage;
    getrusage(RUSAGE_CHILDREN, &usage);
    char digits[24];
    int at = sizeof digits;
    digits[--at] = '\n';
    long kib = usage.ru_maxrss;
    do digits[--at] = (char)('0' + kib % 10);
    while ((kib /= 10) > 0);
    int out = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || write(out, digits + at, sizeof digits - at) < 0) return 1;
    close(out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
