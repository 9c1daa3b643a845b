/* The record outcome's interpreter at its limit: "limit_erase /C ERASE C:\DIR\PATTERN"
   deletes the files of the drive's directory that the 8.3 pattern names (letter case
   aside, "*" and "?"), with raw system calls and no C library; "File not found" when
   none matched. The directory is taken as spelled, upper case, as the bench lays it out. */
#include "limit_calls.h"

static char path[4096];
static char listing[32768];

static char upper(char c) { return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c; }

/* The 11-byte form of a name or pattern: name part and extension, blank-padded, "*"
   filled with "?". */
static void eleven(const char* text, char* form) {
    int at = 0, width = 8, used = 0;
    for (int i = 0; i < 11; ++i) form[i] = ' ';
    for (; text[at] != 0; ++at) {
        char c = text[at];
        if (c == '.' && width == 8) {
            width = 3;
            used = 0;
            continue;
        }
        int base = width == 8 ? 0 : 8;
        if (c == '*') {
            for (; used < width; ++used) form[base + used] = '?';
            continue;
        }
        if (used < width) form[base + used++] = upper(c);
    }
}

static int matches(const char* wanted, const char* name) {
    char have[11];
    eleven(name, have);
    for (int i = 0; i < 11; ++i)
        if (wanted[i] != '?' && wanted[i] != have[i]) return 0;
    return 1;
}

int main(int argc, char** argv, char** envp) {
    if (argc < 3) return 0;
    const char* command = argv[2];
    while (*command != 0 && *command != ' ') ++command; /* past ERASE */
    while (*command == ' ') ++command;
    if (command[0] != 0 && command[1] == ':') command += 2;
    const char* root = drive_root(envp);
    unsigned long length = text_length(root), last_separator = length;
    memcpy(path, root, length);
    for (; *command != 0; ++command, ++length) {
        path[length] = *command == '\\' ? '/' : *command;
        if (path[length] == '/') last_separator = length;
    }
    path[length] = 0;
    char wanted[11];
    eleven(path + last_separator + 1, wanted);
    path[last_separator] = 0;
    long directory =
        call6(call_openat, at_cwd, (long)path, open_directory | open_close_on_exec, 0, 0, 0);
    if (directory < 0) return 0;
    int matched = 0;
    for (;;) {
        long got = call3(call_getdents64, directory, (long)listing, sizeof listing);
        if (got <= 0) break;
        for (long at = 0; at < got;) {
            unsigned short record_length = *(unsigned short*)(listing + at + 16);
            unsigned char type = (unsigned char)listing[at + 18];
            const char* name = listing + at + 19;
            at += record_length;
            if (type != 8 || !matches(wanted, name)) continue; /* regular files */
            matched = 1;
            call6(call_unlinkat, directory, (long)name, 0, 0, 0, 0);
        }
    }
    call3(call_close, directory, 0, 0);
    if (!matched) {
        static const char none[] = "File not found\r\n";
        call3(call_write, 1, (long)none, sizeof none - 1);
    }
    return 0;
}
