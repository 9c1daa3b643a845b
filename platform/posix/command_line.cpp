// The command line and the host's conventions on Linux. The programs take no arguments:
// "--help" or "-h" asks for the usage, "--version" for the version, anything else is
// wrong. The arguments are caught by the platform's entry, which the C library's start
// calls in place of the program's main (linked with --wrap=main; the programs' main
// takes none).
#include <string.h>

#include "platform/pc.h"
#include "platform/posix/command_line.h"

namespace {

int argument_count = 0;
char** arguments = nullptr;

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

pc::HostConventions pc::host_conventions() { return HostConventions::linux_host; }

pc::CommandRequest pc::command_request() {
    if (argument_count <= 1) return CommandRequest::run;
    if (argument_count > 2) return CommandRequest::wrong_arguments;
    const char* argument = arguments[1];
    if (strcmp(argument, "--help") == 0 || strcmp(argument, "-h") == 0)
        return CommandRequest::usage;
    if (strcmp(argument, "--version") == 0) return CommandRequest::version;
    return CommandRequest::wrong_arguments;
}
