/* peak_rss FILE PROGRAM [ARGUMENT...]: runs the program with this program's descriptors
   and environment, waits, and writes two figures of its run in KiB into FILE: the peak
   resident memory as the kernel keeps it (the children's ru_maxrss), and the memory its
   page faults brought in (minor and major faults, 4 KiB each): the kernel sums a
   process's resident pages lazily, so a run of fewer than some hundred pages can show a
   peak of 0. Ends with the program's exit code. A child inherits the peak of the program
   that starts it, so this one has no C library at all (raw system calls, limit_calls.h):
   a few pages of its own. */
#include "limit_calls.h"

enum { call_getrusage = 98, rusage_children = -1 };
/* Where struct rusage keeps them, in longs: two timevals, then maxrss, ... */
enum { maxrss_at = 4, minor_faults_at = 8, major_faults_at = 9, page_kib = 4 };

/* The decimal digits of value and an end byte, ending at digits + *at. */
static void put_number(long value, char end, char* digits, int* at) {
    digits[--*at] = end;
    do digits[--*at] = (char)('0' + value % 10);
    while ((value /= 10) > 0);
}

int main(int argc, char** argv, char** envp) {
    if (argc < 3) return 2;
    long child = start_program(argv[2], argv + 2, envp);
    if (child < 0) return 127;
    int status = 0;
    if (call6(call_wait4, child, (long)&status, 0, 0, 0, 0) != child) return 1;
    long usage[18];
    call3(call_getrusage, rusage_children, (long)usage, 0);
    char digits[48];
    int at = sizeof digits;
    put_number((usage[minor_faults_at] + usage[major_faults_at]) * page_kib, '\n', digits, &at);
    put_number(usage[maxrss_at], ' ', digits, &at);
    long out = call6(call_openat, at_cwd, (long)argv[1], open_write | open_create | open_truncate,
                     0644, 0, 0);
    if (out < 0 || call3(call_write, out, (long)(digits + at), (long)(sizeof digits - at)) < 0)
        return 1;
    call3(call_close, out, 0, 0);
    /* exited normally: the exit code; else 1 */
    return (status & 0x7f) == 0 ? (status >> 8) & 0xff : 1;
}
