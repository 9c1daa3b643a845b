// The usage and version texts, written straight to a standard handle with the host's
// line ends. The usage is the host's synopsis, the program's own lines, the host's lines
// on names, environment and options, the exit codes and the host's closing lines. In a
// line, '@' stands for the program's name: its module name, in lower case where the host
// names programs so.
#include "services/usage.h"

#include "platform/pc.h"
#include "services/version.h"

namespace {

using Lines = const char* const*;

constexpr const char* blank_line[] = {"", nullptr};
constexpr const char* environment_heading[] = {"Environment:", nullptr};
constexpr const char* options_heading[] = {"Options:", nullptr};
constexpr const char* exit_code_lines[] = {
    "Exit code: 0 when done, a run-time error's number after its report (53",
    "File not found, 62 Input past end of file ...), 255 for a start-up failure",
    "or an internal error.",
    nullptr,
};
constexpr const char* version_lines[] = {"@ " TOLVA_VERSION, TOLVA_COPYRIGHT, TOLVA_LICENSE,
                                         nullptr};

constexpr uint16_t standard_output = 1;

// The module name without its trailing blanks, in the host's case for program names.
struct ProgramName {
    char text[9];
};

ProgramName name_of(const char (&module_name)[9]) {
    ProgramName name{};
    bool lower_case = pc::lower_case_program_names();
    for (int i = 0; i < 8 && module_name[i] != ' '; ++i) {
        char c = module_name[i];
        if (lower_case && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        name.text[i] = c;
    }
    return name;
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

void put(Output& out, const char* text) {
    for (; *text != 0; ++text) {
        if (out.count == sizeof out.bytes) flush(out);
        out.bytes[out.count++] = *text;
    }
}

// The line with each '@' as the program's name, then the host's line end.
void put_line(Output& out, const ProgramName& name, const char* line) {
    for (; *line != 0; ++line) {
        if (*line == '@') {
            put(out, name.text);
        } else {
            const char one[2] = {*line, 0};
            put(out, one);
        }
    }
    put(out, pc::text_line_end());
}

void put_lines(Output& out, const ProgramName& name, Lines lines) {
    for (; *lines != nullptr; ++lines) put_line(out, name, *lines);
}

void write_texts(uint16_t handle, const ProgramName& name, const Lines* texts, int count) {
    output.handle = handle;
    output.count = 0;
    for (int i = 0; i < count; ++i) put_lines(output, name, texts[i]);
    flush(output);
}

void write_usage(uint16_t handle, const ProgramName& name, Lines program_lines) {
    const pc::HostHelp& host = pc::host_help();
    const Lines texts[] = {host.synopsis,       program_lines,    blank_line,      host.naming,
                           environment_heading, host.environment, options_heading, host.options,
                           exit_code_lines,     host.exit_codes,  host.closing};
    write_texts(handle, name, texts, sizeof texts / sizeof texts[0]);
}

void write_version(uint16_t handle, const ProgramName& name) {
    const Lines texts[] = {version_lines};
    write_texts(handle, name, texts, 1);
}

// The program whose switches are being read, for the report of a wrong one.
ProgramName reading_program;

constexpr uint16_t standard_error = 2;
constexpr int argument_shown_most = 200;

void put_cut(Output& out, const char* text, int most) {
    char one[2] = {0, 0};
    for (int i = 0; i < most && text[i] != 0; ++i) {
        one[0] = text[i];
        put(out, one);
    }
}

}  // namespace

CommandLineAnswer answer_command_line(const char (&module_name)[9], Lines program_lines,
                                      SwitchReader read_switches) {
    pc::CommandRequest request = pc::command_request();
    ProgramName name = name_of(module_name);
    bool own_switches = read_switches != nullptr && (request == pc::CommandRequest::run ||
                                                     request == pc::CommandRequest::own_arguments);
    if (own_switches) {
        reading_program = name;
        read_switches();
        return CommandLineAnswer{true, 0};
    }
    if (request == pc::CommandRequest::run) return CommandLineAnswer{true, 0};
    switch (request) {
    case pc::CommandRequest::usage:
        write_usage(standard_output, name, program_lines);
        return CommandLineAnswer{false, 0};
    case pc::CommandRequest::version:
        write_version(standard_output, name);
        return CommandLineAnswer{false, 0};
    default:
        pc::report_wrong_arguments(name.text);
        return CommandLineAnswer{false, wrong_arguments_exit_code};
    }
}

const char* command_argument(uint16_t index) { return pc::program_argument(index); }
bool host_takes_slash_switches() { return pc::slash_switches(); }
bool host_takes_long_options() { return pc::long_options(); }

void report_wrong_argument(const char* before, const char* argument, const char* after) {
    output.handle = standard_error;
    output.count = 0;
    put(output, reading_program.text);
    put(output, ": ");
    put(output, before);
    put_cut(output, argument, argument_shown_most);
    put(output, after);
    put(output, pc::text_line_end());
    put_lines(output, reading_program, pc::host_help().retry);
    flush(output);
}

bool send_host_hints_to(const char* host_path) {
    return pc::direct_host_hints(host_path).error == 0;
}
