// A small program on the services for the security tests: runs the command text given
// in the environment entry PROBE_COMMAND through run_command, then ends.
#include <stdlib.h>
#include <string.h>

#include "services/byte_string.h"
#include "services/command.h"
#include "services/program_frame.h"

int main() {
    start_program("CMDPROBE");
    const char* text = getenv("PROBE_COMMAND");
    if (text == nullptr) text = "";
    run_command(
        ByteString(reinterpret_cast<const uint8_t*>(text), static_cast<int16_t>(strlen(text))));
    end_program();
}
