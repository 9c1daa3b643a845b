// The command line on Linux. "--help" or "-h" asks for the usage, "--version" for the
// version; for a program without switches of its own anything else is wrong and is named
// on standard error. The arguments are caught by the platform's entry, which the C
// library's start calls in place of the program's main (linked with --wrap=main; the
// programs' main takes none).
#include <string.h>

#include "platform/pc.h"
#include "platform/posix/command_line.h"

namespace {

int argument_count = 0;
char** arguments = nullptr;

pc::CommandRequest request_of(const char* argument) {
    if (strcmp(argument, "--help") == 0 || strcmp(argument, "-h") == 0)
        return pc::CommandRequest::usage;
    if (strcmp(argument, "--version") == 0) return pc::CommandRequest::version;
    return pc::CommandRequest::wrong_arguments;
}

// The first argument the program does not take: one it does not know, or any after the
// first (a program takes one request at most); 0 when none is wrong.
int first_wrong_argument() {
    for (int i = 1; i < argument_count; ++i)
        if (i > 1 || request_of(arguments[i]) == pc::CommandRequest::wrong_arguments) return i;
    return 0;
}

// The report is gathered here and written at once; a long argument is cut short.
struct Report {
    char bytes[512];
    size_t count;
};

void put(Report& report, const char* text, size_t most = sizeof Report::bytes) {
    for (size_t i = 0; text[i] != 0 && i < most && report.count < sizeof report.bytes; ++i)
        report.bytes[report.count++] = text[i];
}

constexpr size_t argument_shown_most = 200;

}  // namespace

// The program's entry from the C library's start (the link renames the program's own
// main to __real_main): the arguments are kept, then the program runs.
extern "C" int __real_main(int count, char** values, char** environment);
extern "C" int __wrap_main(int count, char** values, char** environment) {
    argument_count = count;
    arguments = values;
    return __real_main(count, values, environment);
}

const char* posix::program_name() {
    if (argument_count < 1 || arguments[0] == nullptr) return "";
    const char* slash = strrchr(arguments[0], '/');
    return slash != nullptr ? slash + 1 : arguments[0];
}

const char* pc::program_argument(uint16_t index) {
    return index + 1 < argument_count ? arguments[index + 1] : nullptr;
}

pc::CommandRequest pc::command_request() {
    if (argument_count <= 1) return CommandRequest::run;
    if (request_of(arguments[1]) == CommandRequest::wrong_arguments)
        return CommandRequest::own_arguments;
    if (first_wrong_argument() != 0) return CommandRequest::wrong_arguments;
    return request_of(arguments[1]);
}

// "tolva: unknown option '-x'" for an option it does not know, "tolva: unexpected
// argument 'x'" for any other; then "Try 'tolva --help' for more information."
void pc::report_wrong_arguments(const char* program_name) {
    int wrong = first_wrong_argument();
    if (wrong == 0) return;
    const char* argument = arguments[wrong];
    bool unknown_option =
        argument[0] == '-' && request_of(argument) == CommandRequest::wrong_arguments;
    Report report{};
    put(report, program_name);
    put(report, unknown_option ? ": unknown option '" : ": unexpected argument '");
    put(report, argument, argument_shown_most);
    put(report, "'\nTry '");
    put(report, program_name);
    put(report, " --help' for more information.\n");
    pc::write_file(2, report.bytes, static_cast<uint16_t>(report.count));
}
