/* The floor of a door run: a static program that starts another static program doing
   nothing (floor_nothing, beside it) and waits for it. */
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>

extern char** environ;

int main(int argc, char** argv) {
    (void)argc;
    char path[4096];
    const char* slash = strrchr(argv[0], '/');
    int directory_length = slash ? (int)(slash - argv[0] + 1) : 0;
    snprintf(path, sizeof path, "%.*sfloor_nothing", directory_length, argv[0]);
    char* child_argv[] = {path, NULL};
    pid_t child;
    if (posix_spawn(&child, path, NULL, NULL, child_argv, environ) != 0) return 1;
    int status;
    if (waitpid(child, &status, 0) != child) return 1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
