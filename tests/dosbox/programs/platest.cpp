// PLATEST.COM group: exercises one group of the DOS platform calls and writes one
// "name value" line per result to standard output, for the DOSBox tests to compare.
// Groups: files, system, exec, handlers, divide, vector0, video, display, keys.
#include "output.h"

// The critical-error handler's choice (platform/dos/handlers.cpp).
extern "C" volatile uint8_t dos_critical_choice;

namespace {

// ---- files ------------------------------------------------------------------------------

void check_files() {
    pc::DosResult created = pc::create_file("C:\\T1.DAT");
    out::line_hex("create-error", created.error);
    uint16_t handle = created.value;
    pc::DosResult written = pc::write_file(handle, "abcdef", 6);
    out::line_hex("write-error", written.error);
    out::line_decimal("write-count", written.value);
    pc::Result<uint32_t> sought = pc::seek_file(handle, 2, pc::SeekFrom::start);
    out::line_hex("seek-start-error", sought.error);
    out::line_decimal("seek-start-position", sought.value);
    char buffer[16] = {};
    pc::DosResult read = pc::read_file(handle, buffer, 3);
    out::line_decimal("read-count", read.value);
    out::line("read-bytes", buffer);
    out::line_decimal("seek-end-position", pc::seek_file(handle, -1, pc::SeekFrom::end).value);
    out::line_decimal("seek-end-length", pc::seek_file(handle, 0, pc::SeekFrom::end).value);
    out::line_hex("close-error", pc::close_file(handle).error);

    pc::DosResult reading = pc::open_file("C:\\T1.DAT", pc::Access::read);
    out::line_hex("open-read-error", reading.error);
    out::line_hex("write-read-only-error", pc::write_file(reading.value, "x", 1).error);
    pc::close_file(reading.value);
    out::line_hex("read-closed-error", pc::read_file(reading.value, buffer, 1).error);

    pc::DosResult appending = pc::open_file("c:\\t1.dat", pc::Access::read_write);
    pc::seek_file(appending.value, 0, pc::SeekFrom::end);
    pc::write_file(appending.value, "gh", 2);
    pc::seek_file(appending.value, 0, pc::SeekFrom::start);
    char whole[16] = {};
    read = pc::read_file(appending.value, whole, 15);
    out::line("whole-file", whole);
    read = pc::read_file(appending.value, whole, 15);
    out::line_decimal("read-at-end-count", read.value);
    pc::close_file(appending.value);

    pc::DosResult writing = pc::open_file("C:\\T1.DAT", pc::Access::write);
    out::line_hex("open-write-error", writing.error);
    out::line_hex("read-write-only-error", pc::read_file(writing.value, buffer, 1).error);
    pc::close_file(writing.value);

    out::line_hex("open-missing-error", pc::open_file("C:\\NONE.DAT", pc::Access::read).error);
    out::line_hex("open-missing-dir-error",
                  pc::open_file("C:\\NODIR\\X.DAT", pc::Access::read).error);
    out::line_hex("create-missing-dir-error", pc::create_file("C:\\NODIR\\X.DAT").error);
    out::line_hex("open-directory-error", pc::open_file("C:\\SUB", pc::Access::read).error);
}

// ---- system -----------------------------------------------------------------------------

bool starts_with(const char* entry, const char* prefix) {
    // An entry shorter than the prefix ends the loop at its own NUL, which differs from the prefix
    // character, so nothing past the entry is read.
    while (*prefix)
        if (*entry++ != *prefix++) return false;
    return true;
}

void check_system() {
    out::line_hex("version", pc::dos_version());
    out::line_decimal("drive", pc::current_drive());
    char directory[64];
    pc::DosResult here = pc::current_directory(3, directory);
    out::line_hex("directory-error", here.error);
    out::line("directory", directory);
    out::line_hex("directory-z-error", pc::current_directory(26, directory).error);
    out::line_hex("directory-y-error", pc::current_directory(25, directory).error);

    // Entries as found, one per line, the ones the tests set or know; then how many
    // entries and bytes (the ending NUL included) the block has.
    const char* block = pc::environment_block();
    const char* entry = block;
    uint32_t entries = 0;
    while (*entry) {
        if (starts_with(entry, "COMSPEC=") || starts_with(entry, "TOLVA"))
            out::line("environment", entry);
        while (*entry) ++entry;
        ++entry;
        ++entries;
    }
    out::line_decimal("environment-entries", entries);
    out::line_decimal("environment-bytes", static_cast<uint32_t>(entry - block) + 1);

    pc::TimeOfDay now = pc::time_of_day();
    out::text("time ");
    out::decimal(now.hours);
    out::text(":");
    out::decimal(now.minutes);
    out::text(":");
    out::decimal(now.seconds);
    out::text(".");
    out::decimal(now.hundredths);
    out::end_line();

    out::line_hex("device-info-0", pc::device_info(0) & 0x83, 2);
    out::line_hex("device-info-1", pc::device_info(1) & 0x83, 2);
    out::line_hex("device-info-99", pc::device_info(99), 2);

    bool at_start = pc::break_checking();
    pc::set_break_checking(true);
    out::line_decimal("break-on", pc::break_checking());
    pc::set_break_checking(false);
    out::line_decimal("break-off", pc::break_checking());
    pc::set_break_checking(at_start);

    pc::CodeLocation location = pc::code_location(reinterpret_cast<const void*>(&check_system));
    out::line_decimal("code-segment-is-cs", location.segment == dos::code_segment());
    out::line_decimal(
        "code-offset-is-near",
        location.offset == dos::near_offset(reinterpret_cast<const void*>(&check_system)));

    pc::Memory memory = pc::string_space_memory();
    uint8_t* base = memory.base;
    uint32_t size = memory.size;
    static char marker;
    out::line_decimal("string-space-above-data",
                      reinterpret_cast<uintptr_t>(base) > reinterpret_cast<uintptr_t>(&marker));
    out::line_decimal("string-space-within-64k",
                      reinterpret_cast<uintptr_t>(base) + size <= 0x10000);
    out::line_decimal("string-space-at-least-16k", size >= 16384);
    // The whole string space can be written and read back.
    for (uint32_t i = 0; i < size; ++i) base[i] = static_cast<uint8_t>(i * 7);
    bool same = true;
    for (uint32_t i = 0; i < size; ++i) same = same && base[i] == static_cast<uint8_t>(i * 7);
    out::line_decimal("string-space-holds", same);
}

// ---- exec -------------------------------------------------------------------------------

void make_file(const char* path) {
    pc::DosResult file = pc::create_file(path);
    pc::write_file(file.value, "x", 1);
    pc::close_file(file.value);
}

// Any error from the open counts as absent. The handle is closed again so that repeated checks do
// not use up the program's handles.
bool exists(const char* path) {
    pc::DosResult file = pc::open_file(path, pc::Access::read);
    if (file.error) return false;
    pc::close_file(file.value);
    return true;
}

uint8_t tail_erase[] = "\x0E/C ERASE X1.*\r";

void check_exec() {
    make_file("C:\\X1.A");
    make_file("C:\\X1.B");
    make_file("C:\\X2.A");
    pc::DosResult kept = pc::create_file("C:\\KEPT.DAT");  // inherited by the child
    out::line_hex("grow-error", pc::grow_memory().error);
    pc::give_back_handlers();
    // Only what lies below the string space is kept: its values are none here.
    uint8_t* base = pc::string_space_memory().base;
    uint16_t block_before = dos::peek_word(dos::code_segment() - 1, 3);
    pc::DosResult lent = pc::lend_memory(base);
    out::line_hex("lend-error", lent.error);
    out::line_decimal("lend-keeps-up-to-the-string-space",
                      dos::peek_word(dos::code_segment() - 1, 3) ==
                          (reinterpret_cast<uintptr_t>(base) + 15) / 16);
    out::line_decimal(
        "lend-some", lent.value > 0 && lent.value + (reinterpret_cast<uintptr_t>(base) + 15) / 16 ==
                                           block_before);
    pc::DosResult ran = pc::execute("Z:\\COMMAND.COM", tail_erase);
    out::line_hex("execute-error", ran.error);
    pc::DosResult back = pc::take_memory_back();
    out::line_hex("take-back-error", back.error);
    out::line_decimal("take-back-all", back.value == block_before);
    pc::take_handlers();
    out::line_decimal("x1-a-exists", exists("C:\\X1.A"));
    out::line_decimal("x1-b-exists", exists("C:\\X1.B"));
    out::line_decimal("x2-a-exists", exists("C:\\X2.A"));
    out::line_hex("inherited-handle-write-error", pc::write_file(kept.value, "kept", 4).error);
    pc::close_file(kept.value);

    pc::lend_memory(nullptr);
    static uint8_t tail_empty[] = "\x00\r";
    out::line_hex("execute-missing-error", pc::execute("C:\\NOPE.COM", tail_empty).error);
    out::line_hex("execute-missing-dir-error",
                  pc::execute("C:\\NODIR\\NOPE.COM", tail_empty).error);
    out::line_hex("take-back-again-error", pc::take_memory_back().error);
    pc::give_back_handlers();
}

// ---- handlers ---------------------------------------------------------------------------

uint32_t vector(uint8_t number) {
    // The interrupt table is at segment 0, four bytes a vector, offset word first. Vector 24h has
    // its offset at 90h and its segment at 92h; the result carries the segment in the upper 16
    // bits.
    return static_cast<uint32_t>(dos::peek_word(0, number * 4 + 2)) << 16 |
           dos::peek_word(0, number * 4);
}

// The elements are single bytes, so sizeof doubles as their number in the loops and array sizes
// below; a wider type would break those.
const uint8_t handler_vectors[] = {0x00, 0x04, 0x1B, 0x23, 0x24};

void print_vectors_in_program(const char* when) {
    for (uint8_t number : handler_vectors) {
        out::text(when);
        out::text("-");
        out::hex(number, 2);
        out::text(" ");
        // Prints 1 when the vector's segment is the program's own, as in "taken-24 1".
        out::decimal((vector(number) >> 16) == dos::code_segment());
        out::end_line();
    }
}

// before must hold one vector for each entry of handler_vectors, in the same order. Segment and
// offset are both compared.
bool same_vectors(const uint32_t* before) {
    for (unsigned i = 0; i < sizeof handler_vectors; ++i)
        if (vector(handler_vectors[i]) != before[i]) return false;
    return true;
}

// int 24h as DOS calls it: AH = where the error happened, DI = device error code.
uint8_t simulate_critical_error(uint8_t ah, uint16_t code) {
    // In AH, bit 7 clear means a disk error, bit 0 a write, and bits 3, 4 and 5 allow fail, retry
    // and ignore. So 39h allows all three, 31h no fail, 19h no ignore and 11h retry alone. The
    // handler answers in AL, the byte returned.
    uint16_t ax = static_cast<uint16_t>(ah << 8);
    asm volatile("int $0x24" : "+a"(ax) : "D"(code) : "memory", "cc");
    return static_cast<uint8_t>(ax);
}

void check_handlers() {
    uint32_t before[sizeof handler_vectors];
    // Must come before the first take_handlers: these are the vectors that later give-backs are
    // measured against.
    for (unsigned i = 0; i < sizeof handler_vectors; ++i) before[i] = vector(handler_vectors[i]);
    print_vectors_in_program("before");
    pc::take_handlers();
    print_vectors_in_program("taken");
    pc::take_handlers();  // a second take keeps the saved vectors
    // Disk write error with fail allowed; then with only ignore allowed. Printing is a
    // DOS call itself, so each record is taken before anything is printed.
    uint8_t answer_fail = simulate_critical_error(0x39, 0x0002);
    uint16_t recorded_disk = dos::take_device_error();
    uint8_t answer_ignore = simulate_critical_error(0x31, 0x0007);
    uint16_t recorded_media = dos::take_device_error();
    simulate_critical_error(0x88, 0x000A);
    uint16_t recorded_device = dos::take_device_error();
    // Taking a record also clears it, so this further call, with no new error in between, shows
    // what an empty record looks like.
    uint16_t recorded_none = dos::take_device_error();
    out::line_hex("critical-answer-fail", answer_fail, 2);
    out::line_hex("critical-answer-ignore", answer_ignore, 2);
    out::line_hex("critical-recorded-disk", recorded_disk);
    out::line_hex("critical-recorded-media", recorded_media);
    out::line_hex("critical-recorded-device", recorded_device);
    out::line_hex("critical-none", recorded_none);
    // A record left from before a platform call is not that call's error.
    simulate_critical_error(0x39, 0x0002);
    // The empty write gives the call nothing of its own to fail on, so an error here points to the
    // leftover record.
    out::line_hex("stale-record-not-reported", pc::write_file(1, "", 0).error);
    // Ctrl-C (23h) and Ctrl-Break (1Bh) return to the program.
    asm volatile("int $0x23" : : : "memory", "cc");
    asm volatile("int $0x1B" : : : "memory", "cc");
    out::line("after-break-interrupts", "running");
    // Only retry allowed (disk write, not ready): the answer is "abort", and the vectors
    // are back where they were before DOS ends the program.
    uint8_t answer_retry_only = simulate_critical_error(0x11, 0x0002);
    uint16_t recorded_retry_only = dos::take_device_error();
    // Compared at once, since the vectors are taken again below.
    bool back_before_abort = same_vectors(before);
    out::line_hex("critical-answer-retry-only", answer_retry_only, 2);
    out::line_hex("critical-recorded-retry-only", recorded_retry_only);
    out::line_decimal("critical-retry-only-given-back", back_before_abort);
    // The test raised the interrupt itself, so DOS does not act on the "abort" and the program
    // runs on. Its vectors are gone by then and have to be taken again.
    pc::take_handlers();
    print_vectors_in_program("retaken");
    // The choice during the buffer reset after a write-protected disk: "ignore" first.
    dos_critical_choice = 2;
    uint8_t reset_all = simulate_critical_error(0x39, 0x0002);
    uint8_t reset_no_ignore = simulate_critical_error(0x19, 0x0002);
    // Retry-only comes last of the three because it gives the vectors back; a further int 24h
    // would reach the earlier handler instead.
    uint8_t reset_retry_only = simulate_critical_error(0x11, 0x0002);
    bool reset_back_before_abort = same_vectors(before);
    // Drops the record left by the simulated errors so that it cannot be mistaken for a later one.
    dos::take_device_error();
    out::line_hex("reset-answer-all-allowed", reset_all, 2);
    out::line_hex("reset-answer-no-ignore", reset_no_ignore, 2);
    out::line_hex("reset-answer-retry-only", reset_retry_only, 2);
    out::line_decimal("reset-retry-only-given-back", reset_back_before_abort);
    pc::take_handlers();
    pc::give_back_handlers();
    pc::give_back_handlers();  // a second give-back changes nothing
    out::line_decimal("given-back", same_vectors(before));
}

// Volatile, so the compiler cannot see the zero and fold or drop the division; the processor has
// to carry it out and raise interrupt 0.
volatile uint16_t divisor = 0;

void check_divide() {
    pc::take_handlers();
    out::line("divide", "start");
    volatile uint16_t quotient = static_cast<uint16_t>(1000 / divisor);
    (void)quotient;
    // Reached only if the division comes back. The "start" line printed before it shows that the
    // group got that far.
    out::line("divide", "survived");
}

void check_vector0() {
    // This group takes no handlers itself, so a 1 here does not come from a take_handlers call in
    // this function.
    out::line_decimal("vector-0-in-program", (vector(0) >> 16) == dos::code_segment());
}

// ---- video ------------------------------------------------------------------------------

void check_video() {
    // Mode 3 is 80 by 25 colour text at B800h, and setting it clears the screen; the addresses and
    // the untouched cell read below depend on both.
    pc::set_video_mode(3);
    pc::VideoState state = pc::video_state();
    out::line_hex("mode", state.mode, 2);
    out::line_decimal("columns", state.columns);
    out::line_decimal("page", state.page);
    out::line_decimal("rows", pc::video_rows());
    out::line_decimal("class", static_cast<uint8_t>(pc::display_class()));

    // A cell has its attribute in the high byte and its character in the low one: 1E41h is "A" in
    // attribute 1Eh.
    static const uint16_t cells[] = {0x1E41, 0x1E42, 0x8FFE};
    pc::write_cells(0, 2, 3, cells, 3);
    // Two bytes a cell, 80 cells a row: row 2, column 3 is at 326.
    uint16_t at = (2 * 80 + 3) * 2;
    out::line_hex("cell-2-3", dos::peek_word(0xB800, at));
    out::line_hex("cell-2-4", dos::peek_word(0xB800, at + 2));
    out::line_hex("cell-2-5", dos::peek_word(0xB800, at + 4));
    // The last cell of the screen, and page 1.
    static const uint16_t last[] = {0x4F5A};
    pc::write_cells(0, 24, 79, last, 1);
    // Row 24, column 79 is cell 1999, at byte 3998, the last of the 4000-byte page.
    out::line_hex("cell-24-79", dos::peek_word(0xB800, 3998));
    pc::write_cells(1, 0, 0, last, 1);
    // The BIOS word at 0040:004C is the size of a page in bytes, and so the offset at which page 1
    // begins.
    out::line_hex("page-1-cell-0-0", dos::peek_word(0xB800, dos::peek_word(0x40, 0x4C)));

    pc::set_cursor_position(0, 10, 20);
    pc::CursorState cursor = pc::read_cursor(0);
    out::line_decimal("cursor-row", cursor.row);
    out::line_decimal("cursor-column", cursor.column);
    pc::set_cursor_shape(4, 7);
    cursor = pc::read_cursor(0);
    out::line_decimal("cursor-start", cursor.start_line);
    out::line_decimal("cursor-end", cursor.end_line);
    // Bit 5 of the start line switches the cursor off, so it must come back set when the shape is
    // read.
    pc::set_cursor_shape(0x20, 7);
    out::line_hex("cursor-hidden-start", pc::read_cursor(0).start_line, 2);

    // Row 2 scrolls up into row 1 within columns 3 to 5; row 2 becomes blanks in 70h.
    pc::scroll_up(1, 3, 2, 5, 1, 0x70);
    // The first cell should now hold 1E41h from row 2 and the second a blank, 7020h. Column 2 lies
    // just outside the window and must be unchanged.
    out::line_hex("scrolled-1-3", dos::peek_word(0xB800, (1 * 80 + 3) * 2));
    out::line_hex("scrolled-2-3", dos::peek_word(0xB800, at));
    out::line_hex("outside-2-2", dos::peek_word(0xB800, at - 2));

    pc::select_page(1);
    out::line_decimal("page-selected", pc::video_state().page);
    pc::select_page(0);
    pc::set_border(0);
    pc::reset_palette();
    pc::set_cursor_position(0, 5, 0);
    pc::set_cursor_shape(6, 7);
    out::line("video", "done");
}

// The display as found, without setting a mode: a monochrome adapter shows mode 7 from
// B000h, a CGA mode 3 from B800h.
void check_display() {
    pc::VideoState state = pc::video_state();
    out::line_hex("mode", state.mode, 2);
    out::line_decimal("columns", state.columns);
    out::line_decimal("rows", pc::video_rows());
    out::line_decimal("class", static_cast<uint8_t>(pc::display_class()));
    static const uint16_t cells[] = {0x0F41, 0x7042};
    pc::write_cells(0, 3, 0, cells, 2);
    // The adapter's mode decides where to read back; the wrong segment would not show the cells
    // just written.
    uint16_t segment = state.mode == 7 ? 0xB000 : 0xB800;
    out::line_hex("cell-3-0", dos::peek_word(segment, 3 * 160));
    out::line_hex("cell-3-1", dos::peek_word(segment, 3 * 160 + 2));
}

// ---- keys -------------------------------------------------------------------------------

void check_keys() {
    bool enhanced = pc::enhanced_keyboard();
    out::line_decimal("enhanced", enhanced);
    out::line_decimal("waiting", pc::key_waiting(enhanced));
    // Half of the keys through the plain functions, the rest through the chosen ones.
    int n = 0;
    // n picks the same kind of function for the test and the read: keys 0 and 2 go through the
    // plain ones, 1 and 3 through the enhanced ones if present. Reading only after a key is
    // reported keeps the loop from waiting for input.
    while (pc::key_waiting(n % 2 ? enhanced : false)) {
        out::line_hex("key", pc::read_key(n % 2 ? enhanced : false));
        ++n;
    }
    out::line_decimal("waiting-after", pc::key_waiting(enhanced));
}

}  // namespace

// The exit code tells whether a group was run, not whether its results are right: 1 without a
// word, 2 for an unknown group, 0 otherwise. Names must match in lower case, and further words are
// ignored.
int main() {
    args::Words words;
    args::read(words);
    if (words.count < 1) return 1;
    const char* group = words.word[0];
    if (args::same(group, "files"))
        check_files();
    else if (args::same(group, "system"))
        check_system();
    else if (args::same(group, "exec"))
        check_exec();
    else if (args::same(group, "handlers"))
        check_handlers();
    else if (args::same(group, "divide"))
        check_divide();
    else if (args::same(group, "vector0"))
        check_vector0();
    else if (args::same(group, "video"))
        check_video();
    else if (args::same(group, "display"))
        check_display();
    else if (args::same(group, "keys"))
        check_keys();
    else
        return 2;
    return 0;
}
