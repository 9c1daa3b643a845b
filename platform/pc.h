// The PC and DOS services that the service layer needs, as one narrow interface.
// Every call answers at the level of DOS or the BIOS: a DOS error number, never a
// run-time error. platform/posix/ stands in for DOS on Linux, platform/dos/ is DOS.
//
// One shape for every call: a call that can fail returns a Result, the DOS error or the
// value (DosResult when the value is 16 bits); a call that cannot fail returns its value,
// a small struct when that is more than one number. No call fills an out-parameter; a
// buffer the caller lends for bytes (of a read, of the current directory) is no answer.
// The service layer keeps this shape inside: a helper whose failure its caller turns into
// a run-time error returns a Result too, and every end of a run goes through the program
// frame (services/program_frame.h).
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace pc {

// DOS error numbers (int 21h, carry set) that the service layer tells apart.
enum DosError : uint16_t {
    dos_ok = 0,
    dos_invalid_function = 1,
    dos_file_not_found = 2,
    dos_path_not_found = 3,
    dos_too_many_open_files = 4,
    dos_access_denied = 5,
    dos_invalid_handle = 6,
    dos_arena_trashed = 7,
    dos_not_enough_memory = 8,
    dos_bad_format = 11,
    dos_invalid_drive = 15,
    dos_sharing_violation = 32,
    dos_lock_violation = 33,
    dos_file_exists = 80,
    dos_cannot_make = 82,
};

// A device error that DOS reported through its critical-error interrupt (int 24h)
// comes back as a DosResult error with this bit set: the low byte is the device error
// code that DOS passed to the handler (0 write-protected, 1 unknown unit, 2 not ready,
// 7 unknown media, 9 out of paper, 10 write fault, 12 general failure ...).
constexpr uint16_t device_error_flag = 0x8000;
// ... and this bit when the failing operation was a disk read or write.
constexpr uint16_t device_error_disk_io = 0x4000;

template <typename Value>
struct Result {
    uint16_t error;  // 0, a DosError, or device_error_flag | ...
    Value value;     // handle, byte count, file position ... when error is 0
};
using DosResult = Result<uint16_t>;

// ---- version, environment, clock, code locations ------------------------------------

uint16_t dos_version();           // major << 8 | minor (int 21h 30h)
uint16_t extended_error();        // int 21h 59h; only meaningful on DOS 3.0 and later
const char* environment_block();  // entries "NAME=value\0", an empty entry ends the block

struct TimeOfDay {
    uint8_t hours, minutes, seconds, hundredths;
};
TimeOfDay time_of_day();  // int 21h 2Ch

// Segment and offset that identify a code address of this program (for error reports).
struct CodeLocation {
    uint16_t segment, offset;
};
CodeLocation code_location(const void* address);

// ---- files and directories (int 21h) --------------------------------------------------

enum class Access : uint8_t { read = 0, write = 1, read_write = 2 };
enum class SeekFrom : uint8_t { start = 0, current = 1, end = 2 };

// Paths are full DOS paths, NUL-terminated, as "C:\DIR\FILE.EXT".
DosResult open_file(const char* path, Access access);  // 3Dh, compatibility sharing mode
DosResult create_file(const char* path);               // 3Ch, no attribute bits
// 5Bh: a new file only, never over a name that is there (dos_file_exists); a link at the
// name counts as there.
DosResult create_new_file(const char* path);
DosResult delete_file(const char* path);  // 41h: a file, never a directory
DosResult read_file(uint16_t handle, void* buffer, uint16_t count);          // 3Fh
DosResult write_file(uint16_t handle, const void* buffer, uint16_t count);   // 40h
Result<uint32_t> seek_file(uint16_t handle, int32_t offset, SeekFrom from);  // 42h: position
DosResult close_file(uint16_t handle);                                       // 3Eh
// 4300h: the attribute bits of an existing file or directory (the value).
DosResult file_attributes(const char* path);
constexpr uint16_t attribute_read_only = 0x01;
constexpr uint16_t attribute_directory = 0x10;
// 56h: the file at from takes the name to (full paths in one directory), never over a
// file already there: a name that is taken fails with access denied, as DOS does.
DosResult rename_file(const char* from, const char* to);

// Names that a program's caller hands over (a switch's value, as a BBS passes a drop
// file's place): where the host has names of its own (Linux: a host path, absolute or
// relative to the working directory, unless it has the DOS form "X:..."), they are the
// host's; elsewhere DOS paths. Reading only: nothing is ever written by such a name.
// The attribute bits of what the name stands for, as file_attributes gives them.
DosResult named_attributes(const char* name);
DosResult open_named_for_reading(const char* name);
// The byte that joins the name of a directory (as above) and a name in it.
char name_separator(const char* directory);

uint8_t current_drive();  // 19h: 0 = A, 1 = B, 2 = C ...
// 47h: the current directory of a drive (1 = A, 2 = B ...) without drive or leading
// backslash, upper case, NUL-terminated; "" for the root. buffer holds
// current_directory_size bytes (DOS fills at most 64 of them); a directory that does not
// fit is never cut short: the call fails with dos_invalid_drive instead.
constexpr size_t current_directory_size = 128;
DosResult current_directory(uint8_t drive, char* buffer);

// ---- standard handles, console output, Ctrl-C -------------------------------------------

// 44h/00h device information word: 0x80 = a device; with it, 0x01 console input,
// 0x02 console output. A disk file has 0x80 clear.
uint16_t device_info(uint16_t handle);
constexpr uint16_t device_is_device = 0x80;
constexpr uint16_t device_console_in = 0x01;
constexpr uint16_t device_console_out = 0x02;

void direct_console_out(uint8_t byte);  // 06h: one byte to standard output
// The type-ahead buffer: with standard input redirected, the keyboard BIOS buffer is
// emptied (and the key read from the BIOS) instead, so no DOS call reads that input.
void flush_type_ahead();               // 0Ch with no input function
void flush_type_ahead_and_wait_key();  // 0Ch with 07h: empty the buffer, wait, no echo

bool break_checking();             // 33h/00h
void set_break_checking(bool on);  // 33h/01h

// The handlers that the service layer takes over for its run (divide error, overflow,
// critical error, Ctrl-Break, timer and keyboard copies): taken at start, handed back
// around a command and at the end. The platform keeps the one record of whether they
// are taken: taking them twice or giving them back when not taken changes nothing.
void take_handlers();
void give_back_handlers();

// ---- memory and load-and-execute -------------------------------------------------------

// The string space: memory the service layer may use for text values (size 0: none).
struct Memory {
    uint8_t* base;
    uint32_t size;
};
Memory string_space_memory();
DosResult grow_memory();  // 4Ah: the program's block to all DOS can give (start)
// 4Ah before a child: give back to DOS what lies above in_use_end (the end of the values
// in the string space); null keeps the program's 64 KB segment.
DosResult lend_memory(const uint8_t* in_use_end);
DosResult take_memory_back();  // 4Ah: grow again after a child
// 4B00h: run the program file with the command tail (count byte, text, CR) and the
// program's own environment; waits for the child. Open handles are inherited.
DosResult execute(const char* program_path, const uint8_t* command_tail);

[[noreturn]] void exit_program(uint8_t code);  // 4Ch

// ---- the host's texts and the command line -------------------------------------------

// True where a line feed that does not follow a carriage return also ends a text line
// (Linux files and pipes); false where text lines end in CR LF only (DOS).
bool lone_line_feed_ends_line();
// The line end of the host's own texts (the usage, the version): "\r\n" or "\n".
const char* text_line_end();
// True where programs are called by their module name in lower case ("tolva"); false
// where the module name as it stands is the program's name ("TOLVA").
bool lower_case_program_names();

// The host's lines of a program's usage text, each list ending with nullptr; in a line,
// '@' stands for the program's name. The program's own lines stand after the synopsis.
struct HostHelp {
    const char* const* synopsis;     // how the program is started
    const char* const* naming;       // how files are named, after the program's own lines
    const char* const* environment;  // the entries read, under "Environment:"
    const char* const* options;      // under "Options:"
    const char* const* exit_codes;   // the host's own, after the programs' exit codes
    const char* const* closing;      // after the exit codes
    const char* const* retry;        // after a wrong argument is named: where the usage is
};
const HostHelp& host_help();

// What the command line asks. DOS: a tail of "/?" asks for the usage, any other tail is
// a run (a program with switches reads it). Linux: "--help" or "-h" asks for the usage,
// "--version" for the version, each alone; a request with more after it is wrong;
// arguments that start with anything else are the program's own (wrong for a program
// that takes none).
enum class CommandRequest : uint8_t { run, usage, version, wrong_arguments, own_arguments };
CommandRequest command_request();
// After wrong_arguments, or own_arguments for a program without switches: names the
// first wrong argument on standard error and says where the usage is, for the program of
// that name.
void report_wrong_arguments(const char* program_name);

// The program's arguments as the host passes them, for a program with switches of its
// own: the arguments after the program's name (Linux), the command tail split at blanks
// and tabs (DOS). Index 0 is the first; nullptr past the last. The texts live for the run.
const char* program_argument(uint16_t index);
// What the host's command line takes besides "-X": '/' as a switch character as well
// (DOS), GNU long options "--name=value" and "--name value" (Linux).
bool slash_switches();
bool long_options();
// The host's hint line of this run goes to the host file at host_path instead of standard
// error: opened now for appending, never through a symbolic link in its last name, made
// readable and writable by its owner only when it is missing. Where the host writes no
// hints: dos_invalid_function.
DosResult direct_host_hints(const char* host_path);

// ---- video BIOS and text memory (int 10h, B800h/B000h) ------------------------------

// terminal: a terminal standing in for the display (Linux); whatever height it has is
// its text mode, and it has no border or palette.
enum class DisplayClass : uint8_t { monochrome, cga, ega, ega_enhanced, vga, mcga, terminal };

struct VideoState {
    uint8_t mode;     // 0Fh: current video mode
    uint8_t columns;  // 0Fh: width in columns
    uint8_t page;     // 0Fh: active display page
};
VideoState video_state();
uint8_t video_rows();               // 11h/30h: rows, 0 when not answered
DisplayClass display_class();       // 1Ah, 12h/10h, equipment byte
void set_video_mode(uint8_t mode);  // 00h
void select_page(uint8_t page);     // 05h

struct CursorState {
    uint8_t row, column;           // 0-based, as the BIOS keeps them
    uint8_t start_line, end_line;  // shape; start_line bit 5 set = hidden
};
CursorState read_cursor(uint8_t page);                                // 03h
void set_cursor_position(uint8_t page, uint8_t row, uint8_t column);  // 02h (0-based)
void set_cursor_shape(uint8_t start_line, uint8_t end_line);          // 01h

// 06h: scroll the window up by lines (0 = blank it) filling with blanks in attribute.
void scroll_up(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t lines,
               uint8_t attribute);  // 0-based, inclusive
// Direct text memory: count cells (character | attribute << 8) from row, column on.
void write_cells(uint8_t page, uint8_t row, uint8_t column, const uint16_t* cells, uint16_t count);
void set_border(uint8_t colour);  // 0Bh
void reset_palette();             // 10h/02h on EGA and VGA

// ---- keyboard BIOS (int 16h) ----------------------------------------------------------

bool enhanced_keyboard();  // model byte and BIOS say the enhanced functions work
// 00h/10h: wait for a key; scan code << 8 | character. Ctrl-Break gives 0x0000.
uint16_t read_key(bool enhanced);
bool key_waiting(bool enhanced);  // 01h/11h
// Around one line of keyboard input (the Linux stand-in puts its terminal in raw mode).
void begin_key_input();
void end_key_input();

}  // namespace pc
