/* run_timer RESULTS CPU WARM ROUNDS SIDE [-- SIDE]...: times whole runs with nothing of its
   own in them. A side is DIRECTORY INPUT ENTRY PROGRAM [ARGUMENT...]: the program starts in
   DIRECTORY with standard input from INPUT, output and errors to /dev/null, and ENTRY as
   its whole environment. Pinned to CPU, in a session of its own (no controlling terminal),
   this runs every side once per round, in order on even rounds and in reverse on odd ones,
   after WARM rounds that count for nothing. Everything a run needs is set up before its
   clock starts: the clock spans vfork, execve and the wait, as a shell's start would.
   RESULTS gets a line per run: round, side, nanoseconds, page faults, peak KiB (the
   kernel's figures for the run and the children it waited for). No C library. */
#include "limit_calls.h"

enum {
    call_dup2 = 33,
    call_dup3 = 292,
    call_setsid = 112,
    call_chdir = 80,
    call_sched_setaffinity = 203,
    seek_set = 0,
    clock_monotonic = 1,
    most_sides = 32,
};
/* Where struct rusage keeps them, in longs: two timevals, then maxrss, ... */
enum { maxrss_at = 4, minor_faults_at = 8, major_faults_at = 9 };

struct side {
    const char* directory;
    const char* input;
    char* environment[2];
    char** argv;
};

static struct side sides[most_sides];
static int side_count;
static long results_fd;
static long errors_fd = 2; /* the errors of this program, never a run's */
static char line[128];

static long number_of(const char* text) {
    long value = 0;
    while (*text >= '0' && *text <= '9') value = value * 10 + (*text++ - '0');
    return value;
}

/* The decimal digits of value and an end byte, at line + *at onward. */
static void put_number(long value, char end, int* at) {
    char digits[24];
    int count = 0;
    do digits[count++] = (char)('0' + value % 10);
    while ((value /= 10) > 0);
    while (count > 0) line[(*at)++] = digits[--count];
    line[(*at)++] = end;
}

static void fail(const char* why) {
    call3(call_write, errors_fd, (long)why, (long)text_length(why));
    finish(1);
}

/* The sides from the arguments: each ends at "--" or at the end. */
static void read_sides(char** words) {
    while (*words != 0) {
        if (side_count == most_sides) fail("run_timer: too many sides\n");
        struct side* side = &sides[side_count++];
        for (int i = 0; i < 4; ++i)
            if (words[i] == 0) fail("run_timer: a side needs DIRECTORY INPUT ENTRY PROGRAM\n");
        side->directory = words[0];
        side->input = words[1];
        side->environment[0] = words[2];
        side->environment[1] = 0;
        side->argv = words + 3;
        words += 3;
        while (*words != 0 && !(words[0][0] == '-' && words[0][1] == '-' && words[0][2] == 0))
            ++words;
        if (*words != 0) *words++ = 0; /* ends the side's argv */
    }
}

static long nanoseconds(void) {
    long now[2];
    call3(call_clock_gettime, clock_monotonic, (long)now, 0);
    return now[0] * 1000000000L + now[1];
}

static void run_side(int round, int index) {
    struct side* side = &sides[index];
    if (call3(call_chdir, (long)side->directory, 0, 0) != 0) fail("run_timer: no directory\n");
    long input = call6(call_openat, at_cwd, (long)side->input, open_read, 0, 0, 0);
    if (input < 0) fail("run_timer: no input\n");
    call3(call_dup2, input, 0, 0);
    call3(call_close, input, 0, 0);
    long usage[18];
    int status = 0;
    long start = nanoseconds();
    long child = start_program(side->argv[0], side->argv, side->environment);
    if (child < 0 || call6(call_wait4, child, (long)&status, 0, (long)usage, 0, 0) != child)
        fail("run_timer: the start failed\n");
    long taken = nanoseconds() - start;
    if (status != 0) {
        call3(call_write, errors_fd, (long)side->argv[0], (long)text_length(side->argv[0]));
        fail(": ended with a failure\n");
    }
    if (round < 0) return;
    int at = 0;
    put_number(round, ' ', &at);
    put_number(index, ' ', &at);
    put_number(taken, ' ', &at);
    put_number(usage[minor_faults_at] + usage[major_faults_at], ' ', &at);
    put_number(usage[maxrss_at], '\n', &at);
    call3(call_write, results_fd, (long)line, at);
}

int main(int argc, char** argv, char** envp) {
    (void)envp;
    if (argc < 9) fail("usage: run_timer RESULTS CPU WARM ROUNDS SIDE [-- SIDE]...\n");
    results_fd = call6(call_openat, at_cwd, (long)argv[1], open_write | open_create | open_truncate,
                       0644, 0, 0);
    if (results_fd < 0) fail("run_timer: no results file\n");
    unsigned long mask[16] = {0};
    long cpu = number_of(argv[2]);
    if (cpu >= 16 * 64) fail("run_timer: no such CPU\n");
    mask[cpu / 64] = 1UL << (cpu % 64);
    if (call3(call_sched_setaffinity, 0, sizeof mask, (long)mask) != 0)
        fail("run_timer: cannot pin to the CPU\n");
    call3(call_setsid, 0, 0, 0);
    long quiet = call6(call_openat, at_cwd, (long)"/dev/null", open_write, 0, 0, 0);
    if (quiet < 0) fail("run_timer: no /dev/null\n");
    long warm = number_of(argv[3]), rounds = number_of(argv[4]);
    read_sides(argv + 5);
    errors_fd = 9;
    call3(call_dup3, 2, errors_fd, open_close_on_exec);
    call3(call_dup2, quiet, 1, 0);
    call3(call_dup2, quiet, 2, 0);
    call3(call_close, quiet, 0, 0);
    for (long round = -warm; round < rounds; ++round)
        for (int i = 0; i < side_count; ++i) {
            int index = (round & 1) == 0 ? i : side_count - 1 - i;
            run_side(round < 0 ? -1 : (int)round, index);
        }
    call3(call_close, results_fd, 0, 0);
    return 0;
}
