// Command interpreter launch: the command tail, COMSPEC, and the machine handed to the
// child and taken back around it.
#include "services/command.h"

#include "platform/pc.h"
#include "services/console.h"
#include "services/dos_errors.h"
#include "services/environment.h"
#include "services/program_frame.h"
#include "services/statement.h"
#include "services/string_space.h"

namespace {

constexpr int16_t max_command_length = 124;
constexpr int path_capacity = 256;
// Count byte, "/C ", at most 124 bytes of text, CR.
constexpr int command_tail_size = 1 + 3 + max_command_length + 1;

// Count byte, "/C ", the text, CR; an empty text gives the empty tail.
void build_command_tail(const ByteString& text, uint8_t (&tail)[command_tail_size]) {
    if (text.empty()) {
        tail[0] = 0;
        tail[1] = '\r';
        return;
    }
    tail[0] = static_cast<uint8_t>(3 + text.length());
    tail[1] = '/';
    tail[2] = 'C';
    tail[3] = ' ';
    for (int16_t i = 0; i < text.length(); ++i) tail[4 + i] = text[i];
    tail[4 + text.length()] = '\r';
}

struct ProgramPath {
    char bytes[path_capacity];  // NUL-terminated
};

// The first COMSPEC= entry of the environment, else \COMMAND.COM on the current drive;
// a value that does not fit a DOS path is a path not found.
pc::Result<ProgramPath> find_interpreter() {
    pc::Result<ProgramPath> found{0, {}};
    EnvironmentValue comspec = find_environment_entry("COMSPEC=");
    if (comspec.bytes == nullptr) comspec = {"\\COMMAND.COM", 12};
    if (comspec.length >= path_capacity) {
        found.error = pc::dos_path_not_found;
        return found;
    }
    for (int i = 0; i < comspec.length; ++i) found.value.bytes[i] = comspec.bytes[i];
    found.value.bytes[comspec.length] = 0;
    return found;
}

void hand_machine_to_child() {
    pc::DosResult lent = pc::lend_memory(StringSpace::keep_only_values());
    if (lent.error != 0) raise_error(memory_error(MemoryStep::lend, lent.error));
    give_back_break_checking();
    pc::give_back_handlers();
    hand_screen_to_command();
}

void take_machine_back() {
    pc::take_handlers();
    take_screen_from_command();
    take_break_checking();
    pc::DosResult regained = pc::take_memory_back();
    if (regained.error != 0) raise_error(memory_error(MemoryStep::take_back, regained.error));
    StringSpace::take_memory_again();
}

}  // namespace

void run_command(const ByteString& command_text) {
    SERVICE_STATEMENT();
    if (command_text.length() > max_command_length)
        raise_error(RunTimeError::illegal_function_call);
    uint8_t tail[command_tail_size];
    build_command_tail(command_text, tail);
    pc::Result<ProgramPath> interpreter = find_interpreter();
    hand_machine_to_child();
    pc::DosResult started = interpreter.error == 0 ? pc::execute(interpreter.value.bytes, tail)
                                                   : pc::DosResult{interpreter.error, 0};
    take_machine_back();
    if (started.error != 0) raise_error(execute_error(started.error));
}
