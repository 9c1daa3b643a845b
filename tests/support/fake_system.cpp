// The scripted test platform, system side.
#include "support/fake_system.h"

#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace fake {
// The other parts of the scripted platform reset themselves through these.
__attribute__((weak)) void reset_files();
// A weak declaration that nothing defines has a null address, so a test program may link without
// the other fakes. reset_machine checks each address before it calls.
__attribute__((weak)) void reset_screen();
__attribute__((weak)) void reset_keys();
}  // namespace fake

namespace {

// Kept outside SystemState, so a reset leaves its bytes as they were and only the size handed out
// returns to its default.
alignas(8) uint8_t string_space[160 * 1024];

struct SystemState {
    uint16_t version = 0x0500;
    std::string environment_block = std::string(1, '\0');
    pc::TimeOfDay time{12, 0, 0, 0};
    uint16_t device_info[3] = {0x80 | pc::device_console_in, 0x80 | pc::device_console_out,
                               0x80 | pc::device_console_out};
    std::string standard_output;
    std::string standard_error;
    std::string standard_input;
    fake::Host host = fake::Host::dos;
    pc::CommandRequest command_request = pc::CommandRequest::run;
    std::vector<std::string> arguments;
    std::vector<std::string> hint_files;
    uint16_t hints_result = 0;
    size_t input_position = 0;
    bool break_checking = true;
    bool handlers_taken = false;
    int keys_waited = 0;
    int type_ahead_flushes = 0;
    std::vector<fake::Execution> executions;
    uint16_t execute_result = 0;
    std::function<void()> child;
    uint16_t lend_error = 0;
    uint16_t take_back_error = 0;
    std::vector<const uint8_t*> lent_above;
    uint16_t grow_error = 0;
    uint32_t string_space_size = sizeof string_space;
};

SystemState state;

// The host's usage lines, one marker each, so a test sees where each list stands.
constexpr const char* fake_synopsis[] = {"synopsis of @", nullptr};
constexpr const char* fake_naming[] = {"naming", nullptr};
constexpr const char* fake_environment[] = {"  entry", nullptr};
constexpr const char* fake_options[] = {"  option", nullptr};
constexpr const char* fake_closing[] = {"closing of @", nullptr};
constexpr const char* fake_exit_codes[] = {"exit codes of @", nullptr};
constexpr const char* fake_retry[] = {"retry of @", nullptr};
constexpr pc::HostHelp fake_help = {fake_synopsis,   fake_naming,  fake_environment, fake_options,
                                    fake_exit_codes, fake_closing, fake_retry};
// Where exit_program jumps: the innermost run_program still active, or null when there is none.
std::jmp_buf* program_end = nullptr;

}  // namespace

namespace fake {

// Assigns into the same object, so references handed out earlier, such as the one from
// standard_output, stay valid and see the emptied contents.
void reset_system() { state = SystemState{}; }

void reset_machine() {
    reset_system();
    if (reset_files) reset_files();
    if (reset_screen) reset_screen();
    if (reset_keys) reset_keys();
}

void set_dos_version(uint16_t major_minor) { state.version = major_minor; }

void set_environment(const std::vector<std::string>& entries) {
    // Each entry ends with a zero byte and one more ends the block: {"A=1", "B=2"} gives
    // A=1\0B=2\0\0. Rebuilding can move the bytes, so a pointer from an earlier environment_block
    // call must not be kept.
    state.environment_block.clear();
    for (const std::string& entry : entries) {
        state.environment_block += entry;
        state.environment_block += '\0';
    }
    state.environment_block += '\0';
}

void set_time(pc::TimeOfDay time) { state.time = time; }
// The handle must be 0, 1 or 2, as it indexes the array directly.
void set_device_info(uint16_t handle, uint16_t info) { state.device_info[handle] = info; }
void redirect_input(bool redirected) {
    // Changes only what device_info answers; the bytes to read come from set_standard_input in
    // either case.
    state.device_info[0] = redirected ? 0 : 0x80 | pc::device_console_in;
}
void redirect_output(bool redirected) {
    state.device_info[1] = redirected ? 0 : 0x80 | pc::device_console_out;
}

std::string& standard_output() { return state.standard_output; }

void set_standard_input(const std::string& bytes) {
    state.standard_input = bytes;
    state.input_position = 0;
}

pc::DosResult standard_read(uint16_t handle, void* buffer, uint16_t count) {
    if (handle != 0) return {pc::dos_access_denied, 0};
    size_t left = state.standard_input.size() - state.input_position;
    // With 5 bytes left, reads of 3 take 3, then 2, then 0. The last is still a success, and zero
    // bytes is how the end of input shows. The result fits 16 bits because it never exceeds count.
    uint16_t taken = static_cast<uint16_t>(left < count ? left : count);
    std::memcpy(buffer, state.standard_input.data() + state.input_position, taken);
    state.input_position += taken;
    return {0, taken};
}

// Handle 0 is refused. A handle above 2 reports the full count as written but stores nothing.
pc::DosResult standard_write(uint16_t handle, const void* buffer, uint16_t count) {
    if (handle == 0) return {pc::dos_access_denied, 0};
    if (handle == 1) state.standard_output.append(static_cast<const char*>(buffer), count);
    if (handle == 2) state.standard_error.append(static_cast<const char*>(buffer), count);
    return {0, count};
}

std::string& standard_error() { return state.standard_error; }
void set_host(Host host) { state.host = host; }
void set_command_request(pc::CommandRequest request) { state.command_request = request; }
void set_arguments(const std::vector<std::string>& arguments) { state.arguments = arguments; }
void set_host_hints_result(uint16_t dos_error) { state.hints_result = dos_error; }
const std::vector<std::string>& host_hint_files() { return state.hint_files; }

bool break_checking_now() { return state.break_checking; }
bool handlers_taken() { return state.handlers_taken; }
int keys_waited_at_end() { return state.keys_waited; }
int type_ahead_flushes() { return state.type_ahead_flushes; }

std::vector<Execution>& executions() { return state.executions; }
void set_execute_result(uint16_t dos_error) { state.execute_result = dos_error; }
void set_child(std::function<void()> child) { state.child = std::move(child); }
std::vector<long> lent_above() {
    std::vector<long> offsets;
    for (const uint8_t* end : state.lent_above) offsets.push_back(end - string_space);
    return offsets;
}

void set_memory_results(uint16_t lend_error, uint16_t take_back_error) {
    state.lend_error = lend_error;
    state.take_back_error = take_back_error;
}
void set_grow_memory_result(uint16_t dos_error) { state.grow_error = dos_error; }
void set_string_space_size(uint32_t bytes) {
    // Capped at the real array: a request for 200 KiB (204800) gives 163840 bytes.
    state.string_space_size = bytes < sizeof string_space ? bytes : uint32_t(sizeof string_space);
}

int run_program(const std::function<void()>& body) {
    std::jmp_buf end;
    // Saved so that runs can nest, for example when a child action starts a program of its own:
    // the inner exit ends only the inner run, and the outer target is put back on both ways out.
    std::jmp_buf* outer = program_end;
    program_end = &end;
    // Gives 0 on the first pass; when exit_program jumps here, it gives the exit code plus 1.
    int code = setjmp(end);
    if (code == 0) {
        body();
        program_end = outer;
        return -1;
    }
    program_end = outer;
    return code - 1;
}

}  // namespace fake

namespace pc {

uint16_t dos_version() { return state.version; }
const char* environment_block() { return state.environment_block.data(); }
TimeOfDay time_of_day() { return state.time; }

CodeLocation code_location(const void* address) {
    uintptr_t value = reinterpret_cast<uintptr_t>(address);
    return CodeLocation{static_cast<uint16_t>(value >> 16), static_cast<uint16_t>(value)};
}

uint16_t device_info(uint16_t handle) { return handle < 3 ? state.device_info[handle] : 0; }
void direct_console_out(uint8_t byte) { state.standard_output += static_cast<char>(byte); }
void flush_type_ahead() { ++state.type_ahead_flushes; }
void flush_type_ahead_and_wait_key() { ++state.keys_waited; }

bool break_checking() { return state.break_checking; }
void set_break_checking(bool on) { state.break_checking = on; }
void take_handlers() { state.handlers_taken = true; }
void give_back_handlers() { state.handlers_taken = false; }

Memory string_space_memory() { return Memory{string_space, state.string_space_size}; }
DosResult grow_memory() { return {state.grow_error, 0}; }
DosResult lend_memory(const uint8_t* in_use_end) {
    state.lent_above.push_back(in_use_end);
    return {state.lend_error, 0};
}
DosResult take_memory_back() { return {state.take_back_error, 0}; }

DosResult execute(const char* program_path, const uint8_t* command_tail) {
    // The first byte counts the characters after it. Adding 2 takes in that byte and the closing
    // CR: a count of 4 copies 6 bytes.
    std::string tail(reinterpret_cast<const char*>(command_tail), command_tail[0] + 2u);
    // Taken before the child action runs, so the record shows the state the child was started
    // with, whatever the action changes. A scripted failure is recorded as well, but its child
    // action is skipped.
    state.executions.push_back({program_path, tail, state.break_checking, state.handlers_taken});
    if (state.execute_result != 0) return {state.execute_result, 0};
    if (state.child) state.child();
    return {0, 0};
}

bool lone_line_feed_ends_line() { return state.host == fake::Host::linux_host; }
const char* text_line_end() { return state.host == fake::Host::linux_host ? "\n" : "\r\n"; }
bool lower_case_program_names() { return state.host == fake::Host::linux_host; }
const HostHelp& host_help() { return fake_help; }
CommandRequest command_request() { return state.command_request; }
void report_wrong_arguments(const char* program_name) {
    state.standard_error += std::string("wrong argument for ") + program_name + "\n";
}
const char* program_argument(uint16_t index) {
    return index < state.arguments.size() ? state.arguments[index].c_str() : nullptr;
}
bool slash_switches() { return state.host == fake::Host::dos; }
bool long_options() { return state.host == fake::Host::linux_host; }
DosResult direct_host_hints(const char* host_path) {
    state.hint_files.push_back(host_path);
    return {state.hints_result, 0};
}

void exit_program(uint8_t code) {
    if (program_end == nullptr) std::abort();
    // The added 1 keeps exit code 0 apart from setjmp's first return, which is also 0. run_program
    // subtracts it again.
    std::longjmp(*program_end, code + 1);
}

}  // namespace pc
