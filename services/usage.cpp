// The usage and version texts of both programs, written straight to a standard handle
// with the host's line ends. In a line, '@' stands for the program's name: its module
// name, in lower case on a Linux host, where the programs are "tolva" and "tolvacfg".
#include "services/usage.h"

#include "platform/pc.h"
#include "services/version.h"

namespace {

// Which programs and hosts a line is shown for.
enum Shown : uint8_t {
    door = 0x01,
    setup = 0x02,
    both_programs = door | setup,
    on_dos = 0x04,
    on_linux = 0x08,
    both_hosts = on_dos | on_linux,
};

struct UsageLine {
    uint8_t shown;
    const char* text;
};

constexpr uint8_t everywhere = both_programs | both_hosts;
constexpr uint8_t linux_only = both_programs | on_linux;
constexpr uint8_t dos_only = both_programs | on_dos;

constexpr UsageLine usage_lines[] = {
    {linux_only, "Usage: @ [--help | --version]"},
    {dos_only, "Usage: @ [/?]"},
    {door | both_hosts, "The last-caller door of a DOS BBS, run after each call. It reads the"},
    {door | both_hosts, "caller from C:DOOR.SYS and the sysop's caller name from C:SYSOP.DAT;"},
    {door | both_hosts, "for any other caller it erases C:\\QD\\DISPLAY\\QDNOD1.* through the"},
    {door | both_hosts, "command interpreter and writes a record of the caller into QDNOD1.CLR"},
    {door | both_hosts, "and QDNOD1.BBS there."},
    {setup | both_hosts, "The set-up of the TOLVA door: asks for the sysop's caller name, stores"},
    {setup | both_hosts, "it as the only line of sysop.dat and appends the start line Tolva to"},
    {setup | both_hosts, "QDINIT.BAT, both in the current directory."},
    {everywhere, ""},
    {linux_only, "Files are named by DOS paths on DOS drives: C:NAME is NAME in the current"},
    {linux_only, "directory of drive C, which is the working directory when drive C's root"},
    {linux_only, "holds it, else the root. Names are looked up without regard to case."},
    {everywhere, "Environment:"},
    {linux_only, "  DOS_DRIVE_<L>=DIR  DIR is the root of drive L (A to Z); with no such"},
    {linux_only, "                     entry at all, drive C is /"},
    {linux_only, "  COMSPEC=PATH       the command interpreter as a DOS path; default"},
    {linux_only, "                     \\COMMAND.COM on the current drive, a link to doscmd"},
    {dos_only, "  COMSPEC            the command interpreter"},
    {everywhere, "Options:"},
    {linux_only, "  -h, --help         show this text"},
    {linux_only, "      --version      show the name and version"},
    {dos_only, "  /?                 show this text"},
    {everywhere, "Exit code: 0 when done or stopped by a break, a run-time error's number"},
    {everywhere, "after its report (53 File not found, 62 Input past end of file ...), 255"},
    {everywhere, "for a start-up failure or an internal error."},
    {linux_only, "See @(1)."},
};

constexpr uint16_t standard_output = 1;
constexpr uint16_t standard_error = 2;
constexpr uint8_t wrong_arguments_exit_code = 2;

struct Program {
    char name[9];   // the module name without its trailing blanks, in the host's case
    uint8_t shown;  // door or setup, and the host
    bool linux_host;
};

Program program_of(const char (&module_name)[9]) {
    Program program{};
    program.linux_host = pc::host_conventions() == pc::HostConventions::linux_host;
    int length = 0;
    for (; length < 8 && module_name[length] != ' '; ++length) {
        char c = module_name[length];
        if (program.linux_host && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        program.name[length] = c;
    }
    program.name[length] = 0;
    bool is_setup = __builtin_memcmp(module_name, "TOLVACFG", 8) == 0;
    program.shown =
        static_cast<uint8_t>((is_setup ? setup : door) | (program.linux_host ? on_linux : on_dos));
    return program;
}

// The text is gathered here and written in as few writes as its length allows.
struct Output {
    uint16_t handle;
    uint16_t count;
    char bytes[1024];
};

Output output;

void flush(Output& out) {
    if (out.count > 0) pc::write_file(out.handle, out.bytes, out.count);
    out.count = 0;
}

void put(Output& out, const char* bytes, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) {
        if (out.count == sizeof out.bytes) flush(out);
        out.bytes[out.count++] = bytes[i];
    }
}

uint16_t length_of(const char* text) {
    uint16_t length = 0;
    while (text[length] != 0) ++length;
    return length;
}

void put_line_end(Output& out, const Program& program) {
    if (program.linux_host)
        put(out, "\n", 1);
    else
        put(out, "\r\n", 2);
}

// The text with each '@' as the program's name, then the line end.
void put_line(Output& out, const Program& program, const char* text) {
    const char* run = text;
    for (const char* at = text;; ++at) {
        if (*at != '@' && *at != 0) continue;
        put(out, run, static_cast<uint16_t>(at - run));
        if (*at == 0) break;
        put(out, program.name, length_of(program.name));
        run = at + 1;
    }
    put_line_end(out, program);
}

void write_usage(uint16_t handle, const Program& program) {
    output.handle = handle;
    output.count = 0;
    for (const UsageLine& line : usage_lines) {
        bool for_program = (line.shown & program.shown & both_programs) != 0;
        bool for_host = (line.shown & program.shown & both_hosts) != 0;
        if (for_program && for_host) put_line(output, program, line.text);
    }
    flush(output);
}

// The module name as it stands, for either host: "TOLVA v1.03".
void write_version(uint16_t handle, const Program& program, const char (&module_name)[9]) {
    int length = 0;
    while (length < 8 && module_name[length] != ' ') ++length;
    output.handle = handle;
    output.count = 0;
    put(output, module_name, static_cast<uint16_t>(length));
    put(output, " v" TOLVA_VERSION, length_of(" v" TOLVA_VERSION));
    put_line_end(output, program);
    flush(output);
}

}  // namespace

void answer_command_line(const char (&module_name)[9]) {
    pc::CommandRequest request = pc::command_request();
    if (request == pc::CommandRequest::run) return;
    Program program = program_of(module_name);
    switch (request) {
    case pc::CommandRequest::usage: write_usage(standard_output, program); pc::exit_program(0);
    case pc::CommandRequest::version:
        write_version(standard_output, program, module_name);
        pc::exit_program(0);
    default: write_usage(standard_error, program); pc::exit_program(wrong_arguments_exit_code);
    }
}
