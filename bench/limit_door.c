/* The record outcome's limit: the door's observable work done by hand, with raw system
   calls and no C library. It reads DOOR.SYS and SYSOP.DAT in the working directory;
   for the sysop it writes the sysop line; for any other caller it starts the drive's
   COMMAND.COM (limit_erase in the bench) with "/C ERASE C:\QD\DISPLAY\QDNOD1.*", waits,
   writes the boxed record into QDNOD1.CLR and QDNOD1.BBS through exclusive creates, and
   writes the report line. With "-K k" (k above 1) the box lists the last k callers: before
   the erase it reads the old QDNOD1.CLR and keeps the first k - 1 data lines inside its box,
   after the new caller's line. The time is UTC: no zone file is read. */
#include "limit_calls.h"

static const char top[] =
    "    \311\315\315[ Registered - I made it! "
    "]\315\315\315\315\315\315\315\315\315\315\315\315\315\315\315\315\315\315\315\315\315\315\315"
    "\315\315\315\315\315\315\315\315\315\315\315\315\315\315\273\r\n";
static const char side[] =
    "    \263                                                                  \263\r\n";
static const char bottom[] =
    "    "
    "\310\315\315\315\315\315\315\315\315\315\315\315\315\315\315\315\315\315\315\315\315\315\315"
    "\315\315\315\315\315\315\315\315\315\315\315\315\315\315\315\315\315\315\315[ TOLVA v1.03 "
    "]\315\315\315\315\315\315\315\315\315\315\274\r\n";
static const char added[] = "\376 Last Caller Added to QDNOD1 Files.\r\n";
static const char sysop_line[] = "\376 SYSOP Called Local...No Addition\r\n";

static char door_bytes[4096];
static char sysop_bytes[512];
static char record[1024];
static unsigned long record_length;

/* Reads a whole small file of the working directory; its length, or -1. */
static long read_file(const char* name, char* bytes, unsigned long size) {
    long fd = call6(call_openat, at_cwd, (long)name, open_read, 0, 0, 0);
    if (fd < 0) return -1;
    unsigned long used = 0;
    for (;;) {
        unsigned long want = size - used < 512 ? size - used : 512;
        long got = call3(call_read, fd, (long)(bytes + used), (long)want);
        if (got <= 0) break;
        used += (unsigned long)got;
    }
    call3(call_close, fd, 0, 0);
    return (long)used;
}

/* Line number (from 1) of the bytes, up to its CR or a comma: start and length. */
static const char* line_item(const char* bytes, long length, int number, long* item_length) {
    long at = 0;
    for (int line = 1; line < number && at < length; ++at)
        if (bytes[at] == '\n') ++line;
    long end = at;
    while (end < length && bytes[end] != '\r' && bytes[end] != '\n' && bytes[end] != ',') ++end;
    *item_length = end - at;
    return bytes + at;
}

static void add(const char* bytes, unsigned long count) {
    memcpy(record + record_length, bytes, count);
    record_length += count;
}

static void add_text(const char* text) { add(text, text_length(text)); }

static void add_two_digits(long value) {
    char digits[2] = {(char)('0' + value / 10), (char)('0' + value % 10)};
    add(digits, 2);
}

static void make_record(const char* name, long name_length, const char* town, long town_length,
                        const char* port, long port_length, const char* speed, long speed_length) {
    long now[2];
    call3(call_clock_gettime, 0, (long)now, 0);
    long seconds = now[0] % 86400;
    add_text(top);
    add_text(side);
    add_text("      ");
    add_two_digits(seconds / 3600);
    add_text(":");
    add_two_digits(seconds / 60 % 60);
    add_text(":");
    add_two_digits(seconds % 60);
    add_text("  NODE 1:");
    add(name, (unsigned long)name_length);
    add_text("   From:");
    add(town, (unsigned long)town_length);
    add_text("   ");
    add(port, (unsigned long)port_length);
    add(speed, (unsigned long)speed_length);
    add_text("\r\n");
    add_text(side);
    add_text(bottom);
}

/* The list, apart from the record so that a single record touches no more: the record's
   lines up to the new caller's, the old list's data lines (from its third line to the one
   before its last two, at most count of them), the record's last two lines. */
static char old_list[32768];
static char list_bytes[32768];

static unsigned long make_list(long old_length, long count) {
    long starts[128];
    long lines = 0;
    for (long at = 0; at < old_length && lines < 128; ++at)
        if (at == 0 || old_list[at - 1] == '\n') starts[lines++] = at;
    long first = 2, after = lines - 2;
    if (after - first > count) after = first + count;
    unsigned long tail = sizeof side - 1 + sizeof bottom - 1;
    unsigned long head = record_length - tail;
    memcpy(list_bytes, record, head);
    unsigned long length = head;
    if (after > first) {
        unsigned long kept = (unsigned long)(starts[after] - starts[first]);
        memcpy(list_bytes + length, old_list + starts[first], kept);
        length += kept;
    }
    memcpy(list_bytes + length, record + head, tail);
    return length + tail;
}

static char path[4096];

/* The number after "-K" among the arguments, else 1. */
static long keep_count(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (argv[i][0] == '-' && argv[i][1] == 'K' && argv[i][2] == 0) {
            long value = 0;
            for (const char* digit = argv[i + 1]; *digit; ++digit)
                value = value * 10 + *digit - '0';
            return value;
        }
    return 1;
}

static const char* in_drive(const char* root, const char* rest) {
    unsigned long length = text_length(root);
    memcpy(path, root, length);
    memcpy(path + length, rest, text_length(rest) + 1);
    return path;
}

static void write_display_file(const char* root, const char* name, const char* bytes,
                               unsigned long length) {
    long fd = call6(call_openat, at_cwd, (long)in_drive(root, name),
                    open_write | open_create | open_exclusive, 0644, 0, 0);
    if (fd < 0) finish(1);
    call3(call_write, fd, (long)bytes, (long)length);
    call3(call_close, fd, 0, 0);
}

int main(int argc, char** argv, char** envp) {
    long door_length = read_file("DOOR.SYS", door_bytes, sizeof door_bytes);
    long sysop_length = read_file("SYSOP.DAT", sysop_bytes, sizeof sysop_bytes);
    if (door_length < 0 || sysop_length < 0) return 1;
    long name_length, town_length, port_length, speed_length, sysop_name_length;
    const char* name = line_item(door_bytes, door_length, 10, &name_length);
    const char* town = line_item(door_bytes, door_length, 11, &town_length);
    const char* port = line_item(door_bytes, door_length, 1, &port_length);
    const char* speed = line_item(door_bytes, door_length, 2, &speed_length);
    const char* sysop = line_item(sysop_bytes, sysop_length, 1, &sysop_name_length);
    int is_sysop = name_length == sysop_name_length;
    for (long i = 0; is_sysop && i < name_length; ++i) is_sysop = name[i] == sysop[i];
    if (is_sysop) {
        call3(call_write, 1, (long)sysop_line, sizeof sysop_line - 1);
        return 0;
    }
    const char* root = drive_root(envp);
    long keep = keep_count(argc, argv);
    long old_length = 0;
    if (keep > 1)
        old_length = read_file(in_drive(root, "/QD/DISPLAY/QDNOD1.CLR"), old_list, sizeof old_list);
    char slash_c[] = "/C";
    char command[] = "ERASE C:\\QD\\DISPLAY\\QDNOD1.*";
    char* child_argv[] = {(char*)in_drive(root, "/COMMAND.COM"), slash_c, command, 0};
    long child = start_program(child_argv[0], child_argv, envp);
    if (child < 0) return 1;
    int status;
    call6(call_wait4, child, (long)&status, 0, 0, 0, 0);
    make_record(name, name_length, town, town_length, port, port_length, speed, speed_length);
    const char* bytes = record;
    unsigned long length = record_length;
    if (keep > 1) {
        length = make_list(old_length, keep - 1);
        bytes = list_bytes;
    }
    write_display_file(root, "/QD/DISPLAY/QDNOD1.CLR", bytes, length);
    write_display_file(root, "/QD/DISPLAY/QDNOD1.BBS", bytes, length);
    call3(call_write, 1, (long)added, sizeof added - 1);
    return 0;
}
