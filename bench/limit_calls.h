/* What the hand-written limits of bench_runs use in place of a C library: the process
   entry, raw Linux x86-64 system calls and the few byte functions the compiler may call.
   Each limit is one file that includes this, linked with -nostdlib -static. Built with
   LIMIT_ON_C_LIBRARY, the same calls run after a C library's start instead (the bench's
   measure of what a C library's start costs). */
#ifndef LIMIT_CALLS_H
#define LIMIT_CALLS_H

enum {
    call_read = 0,
    call_write = 1,
    call_close = 3,
    call_lseek = 8,
    call_exit = 60,
    call_wait4 = 61,
    call_clock_gettime = 228,
    call_getdents64 = 217,
    call_openat = 257,
    call_unlinkat = 263,
    call_newfstatat = 262,
};

enum { at_cwd = -100, open_read = 0, open_write = 1, open_create = 0100, open_exclusive = 0200 };
enum { open_truncate = 01000 };
enum { open_directory = 0200000, open_close_on_exec = 02000000 };

static long call6(long number, long a, long b, long c, long d, long e, long f) {
    register long r10 __asm__("r10") = d;
    register long r8 __asm__("r8") = e;
    register long r9 __asm__("r9") = f;
    long result;
    __asm__ volatile("syscall"
                     : "=a"(result)
                     : "a"(number), "D"(a), "S"(b), "d"(c), "r"(r10), "r"(r8), "r"(r9)
                     : "rcx", "r11", "memory");
    return result;
}

static inline long call3(long number, long a, long b, long c) {
    return call6(number, a, b, c, 0, 0, 0);
}

static inline void finish(int code) {
    for (;;) call3(call_exit, code, 0, 0);
}

static inline unsigned long text_length(const char* text) {
    unsigned long length = 0;
    while (text[length] != 0) ++length;
    return length;
}

#ifndef LIMIT_ON_C_LIBRARY
void* memcpy(void* to, const void* from, unsigned long count) {
    char* t = (char*)to;
    const char* f = (const char*)from;
    while (count-- > 0) *t++ = *f++;
    return to;
}

void* memset(void* to, int byte, unsigned long count) {
    char* t = (char*)to;
    while (count-- > 0) *t++ = (char)byte;
    return to;
}
#else
#include <string.h>
#endif

/* Starts path with argv and envp (vfork and execve in one piece of assembly, so that the
   child touches nothing of the parent's); the child's id, or a negative errno. */
static inline long start_program(const char* path, char* const* argv, char* const* envp) {
    long result;
    __asm__ volatile(
        "mov $58, %%eax\n\t" /* vfork */
        "syscall\n\t"
        "test %%rax, %%rax\n\t"
        "jnz 1f\n\t"
        "mov $59, %%eax\n\t" /* execve */
        "mov %1, %%rdi\n\t"
        "mov %2, %%rsi\n\t"
        "mov %3, %%rdx\n\t"
        "syscall\n\t"
        "mov $60, %%eax\n\t" /* exit 127 */
        "mov $127, %%edi\n\t"
        "syscall\n\t"
        "1:"
        : "=&a"(result)
        : "r"(path), "r"(argv), "r"(envp)
        : "rcx", "r11", "rdi", "rsi", "rdx", "memory");
    return result;
}

/* Drive C's host directory from the environment; "" when it is not mapped. */
static inline const char* drive_root(char** envp) {
    for (; *envp != 0; ++envp) {
        const char* entry = *envp;
        const char* key = "DOS_DRIVE_C=";
        unsigned long i = 0;
        while (key[i] != 0 && entry[i] == key[i]) ++i;
        if (key[i] == 0) return entry + i;
    }
    return "";
}

int main(int argc, char** argv, char** envp);

#ifndef LIMIT_ON_C_LIBRARY

/* The entry: argc, argv and the environment from the stack the kernel set up. */
void limit_start(long* stack) {
    int argc = (int)stack[0];
    char** argv = (char**)(stack + 1);
    finish(main(argc, argv, argv + argc + 1));
}

__asm__(
    ".globl _start\n"
    "_start:\n\t"
    "xor %rbp, %rbp\n\t"
    "mov %rsp, %rdi\n\t"
    "and $-16, %rsp\n\t"
    "call limit_start\n\t"
    "hlt\n");
#endif

#endif
