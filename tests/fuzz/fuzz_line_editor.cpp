// The line editor over arbitrary key sequences: read_keyboard_line on screens of every
// geometry, from any cursor position, with keys typed ahead or pressed one by one, and
// with standard input redirected (then the bytes are the keys).
//
// Input: byte 0 the set-up (bit 0: 40 columns, bits 1-2: 25/43/50 rows, bit 3: standard
// input redirected, bit 4: standard output redirected, bit 5: standard keyboard
// functions), byte 1 the cursor row, byte 2 the cursor column, byte 3 the prompt length
// (0 to 63, its bytes follow); then the keys, three bytes each: character, scan code,
// bit 0 of the third set when the key is already waiting in the buffer.
//
// Properties: the screen is never written outside its cells (the scripted screen stops
// on that); the run ends normally, with the break stop, or with 62 when redirected input
// ends; the line holds at most 255 bytes; the cursor stays on the screen.
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_keys.h"
#include "services/byte_string.h"
#include "services/console.h"
#include "services/keyboard.h"
#include "services/program_frame.h"
#include "services/run_time_error.h"
#include "support/fake_screen.h"
#include "support/fake_system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    uint8_t setup = data[0];
    size_t prompt_length = data[3] & 63;
    if (size < 4 + prompt_length) return 0;
    const uint8_t* prompt = data + 4;
    const uint8_t* rest = prompt + prompt_length;
    size_t rest_size = size - 4 - prompt_length;

    fake::reset_machine();
    fake::ScreenStart start;
    start.columns = setup & 1 ? 40 : 80;
    start.mode = setup & 1 ? 1 : 3;
    static const uint8_t heights[] = {25, 43, 50, 25};
    start.rows = heights[(setup >> 1) & 3];
    start.rows_reported = start.rows;
    start.display = pc::DisplayClass::vga;
    start.cursor_row = static_cast<uint8_t>(1 + data[1] % start.rows);
    start.cursor_column = static_cast<uint8_t>(1 + data[2] % start.columns);
    fake::set_screen_start(start);
    bool input_redirected = setup & 8;
    if (input_redirected) {
        fake::redirect_input(true);
        fake::set_standard_input(std::string(reinterpret_cast<const char*>(rest), rest_size));
    } else {
        std::vector<fuzz::Key> keys;
        for (size_t i = 0; i + 3 <= rest_size; i += 3)
            keys.push_back(
                {static_cast<uint16_t>(rest[i] | rest[i + 1] << 8), (rest[i + 2] & 1) != 0});
        fuzz::set_keys(keys.data(), keys.size());
    }
    if (setup & 16) fake::redirect_output(true);

    int code = fake::run_program([&] {
        start_program("TOLVACFG");
        ByteString line;
        read_keyboard_line(ByteView(prompt, static_cast<int16_t>(prompt_length)), line);
        FUZZ_CHECK(line.length() >= 0 && line.length() <= 255);
        const ConsoleState& console = console_state();
        FUZZ_CHECK(console.cursor_row >= 1 && console.cursor_row <= start.rows);
        FUZZ_CHECK(console.cursor_column >= 1 && console.cursor_column <= start.columns + 1);
        end_program();
    });
    RunTimeError error = current_error();
    FUZZ_CHECK(code == exit_code_of(error));
    FUZZ_CHECK(error == RunTimeError::none || error == RunTimeError::break_stop ||
               (input_redirected && error == RunTimeError::input_past_end_of_file));
    return 0;
}
