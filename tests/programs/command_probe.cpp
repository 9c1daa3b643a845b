// A small program on the services for the security tests: runs the command text given
// in the environment entry PROBE_COMMAND through run_command, then ends.
#include <stdlib.h>

#include "services/command.h"
#include "services/program_frame.h"
#include "support/bytes.h"

int main() {
    start_program("CMDPROBE");
    const char* text = getenv("PROBE_COMMAND");
    if (text == nullptr) text = "";
    run_command(toolkit::bytes_of(text));
    end_program();
}
