// The program frame: start, run-time error reports, break, and the one end sequence.
#include "services/program_frame.h"

#include "platform/pc.h"
#include "services/channels.h"
#include "services/console.h"
#include "services/dos_errors.h"
#include "services/environment.h"
#include "services/messages.h"
#include "services/statement.h"
#include "services/string_space.h"
#include "services/usage.h"

namespace {

struct Frame {
    const char* module_name = "        ";
    RunTimeError error = RunTimeError::none;
    bool console_taken = false;            // init_console has run
    bool break_checking_at_start = false;  // DOS Ctrl-C checking to give back at the end
};

Frame frame;

constexpr uint16_t start_up_failures = 0x9800;
constexpr uint16_t internal_errors_end = 0x9400;
constexpr uint16_t version_2_00 = 0x0200;
constexpr uint16_t version_2_10 = 0x020A;
constexpr uint32_t pause_turns = 200u * 1000u;

uint16_t code_of(RunTimeError error) { return static_cast<uint16_t>(error); }

constexpr uint8_t exit_code_beyond_byte = 255;

void write_dos_byte(uint8_t byte) { pc::direct_console_out(byte); }

void write_dos_text(const ByteString& text) {
    for (int16_t i = 0; i < text.length(); ++i) write_dos_byte(text[i]);
}

void write_message(uint16_t id) { write_dos_text(find_message(id)); }

void write_dos_line_end() {
    write_dos_byte('\r');
    write_dos_byte('\n');
    if (frame.console_taken) follow_dos_line_end();
}

void write_hex_word(uint16_t value) {
    static const char digits[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) write_dos_byte(digits[(value >> shift) & 0xF]);
}

void write_location() {
    pc::CodeLocation location = pc::code_location(statement_place());
    write_hex_word(location.segment);
    write_dos_byte(':');
    write_hex_word(location.offset);
}

void write_report(RunTimeError error) {
    uint16_t code = code_of(error);
    write_dos_line_end();
    const ByteString& text = find_message(message_id(error));
    if (!text.empty()) {
        write_dos_text(text);
    } else {
        write_message(message::unprintable_error);
    }
    if (code < start_up_failures) {
        if (code < internal_errors_end) write_message(message::in);
        write_message(message::module);
        for (int i = 0; i < 8; ++i) write_dos_byte(static_cast<uint8_t>(frame.module_name[i]));
        write_message(message::at_address);
        write_location();
    }
    write_dos_line_end();
}

void pause_briefly() {
    volatile uint32_t turn = 0;
    while (turn < pause_turns) turn = turn + 1u;
}

bool standard_handles_redirected() {
    const ConsoleState& console = console_state();
    return console.input_redirected || console.output_redirected;
}

void show_end_prompt() {
    write_dos_line_end();
    write_message(message::end_prompt);
    pause_briefly();
    pc::flush_type_ahead_and_wait_key();
    write_dos_line_end();
}

[[noreturn]] void end_sequence(uint8_t exit_code) {
    if (frame.error != RunTimeError::none && frame.error != RunTimeError::break_stop)
        remove_unfinished_files();  // never left cut
    close_all();
    uint16_t code = code_of(frame.error);
    bool prompt_due = code != 0 && code < start_up_failures && !standard_handles_redirected();
    if (frame.console_taken) {
        // Also after a fatal memory failure the console and Ctrl-C checking go back.
        if (prompt_due) show_end_prompt();
        if (console_state().in_use) restore_console();
        give_back_break_checking();
    }
    pc::give_back_handlers();  // the platform knows whether they are taken
    pc::exit_program(exit_code);
}

// NO87=text: floating point is emulated, and the text is shown before anything else.
void announce_no87() {
    EnvironmentValue value = find_environment_entry("NO87=");
    while (value.length > 0 && *value.bytes == ' ') {
        ++value.bytes;
        --value.length;
    }
    if (value.length == 0) return;
    pc::write_file(1, value.bytes, static_cast<uint16_t>(value.length));
    pc::write_file(1, "\r\n", 2);
}

}  // namespace

void take_break_checking() {
    frame.break_checking_at_start = pc::break_checking();
    pc::set_break_checking(false);
}

void give_back_break_checking() { pc::set_break_checking(frame.break_checking_at_start); }

void reject_argument(const char* before, const char* argument, const char* after) {
    report_wrong_argument(before, argument, after);
    end_sequence(wrong_arguments_exit_code);
}

RunTimeError current_error() { return frame.error; }

uint8_t exit_code_of(RunTimeError error) {
    if (error == RunTimeError::break_stop) return 0;
    uint16_t code = code_of(error);
    return code <= 0xFF ? static_cast<uint8_t>(code) : exit_code_beyond_byte;
}

void start_program(const char (&module_name)[9], const char* const* usage_lines,
                   SwitchReader read_switches) {
    frame = Frame{};
    frame.module_name = module_name;
    start_statements(__builtin_return_address(0));
    uint16_t version = pc::dos_version();
    if (version < version_2_00) pc::exit_program(0);
    CommandLineAnswer answer = answer_command_line(module_name, usage_lines, read_switches);
    if (!answer.run) end_sequence(answer.exit_code);
    announce_no87();
    if (version < version_2_10) raise_error(RunTimeError::requires_dos_2_10);
    pc::take_handlers();
    init_console();
    frame.console_taken = true;
    take_break_checking();
    pc::DosResult grown = pc::grow_memory();
    if (grown.error != 0) raise_error(memory_error(MemoryStep::start, grown.error));
    StringSpace::set_up();
}

void raise_error(RunTimeError code) {
    frame.error = code;
    abandon_statement();
    write_report(code);
    end_sequence(exit_code_of(frame.error));
}

void end_program() {
    SERVICE_STATEMENT();
    frame.error = RunTimeError::none;
    end_sequence(exit_code_of(frame.error));
}

void stop_on_break() {
    pc::flush_type_ahead();
    frame.error = RunTimeError::break_stop;
    write_message(message::break_text);
    end_sequence(exit_code_of(frame.error));
}
