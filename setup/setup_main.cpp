// The sysop set-up run: one statement after the other, each a call of the services.
#include "setup/setup_main.h"

#include "services/byte_string.h"
#include "services/channels.h"
#include "services/command.h"
#include "services/console.h"
#include "services/keyboard.h"
#include "services/program_frame.h"

namespace {

constexpr char erase_command[] = "ERASE sysop.dat";
constexpr char sysop_file[] = "sysop.dat";
constexpr char name_prompt[] = "Enter YOUR Caller Name [first letter capital] :";
constexpr char batch_file[] = "QDINIT.BAT";
constexpr char start_line[] = "Tolva";

static_assert(sizeof erase_command - 1 == 15);
static_assert(sizeof name_prompt - 1 == 47);

constexpr int16_t sysop_channel = 1;
constexpr int16_t batch_channel = 2;
constexpr int16_t batch_reading_channel = 3;

bool is_blank(uint8_t byte) { return byte == ' ' || byte == '\t'; }

uint8_t upper_case(uint8_t byte) { return byte >= 'a' && byte <= 'z' ? byte - 'a' + 'A' : byte; }

// The line starts the door: "Tolva" in any letter case, blanks around it aside.
bool starts_the_door(const ByteString& line) {
    int16_t first = 0, end = line.length();
    while (first < end && is_blank(line[first])) ++first;
    while (end > first && is_blank(line[end - 1])) --end;
    if (end - first != int16_t(sizeof start_line - 1)) return false;
    for (int16_t i = first; i < end; ++i) {
        if (upper_case(line[i]) != upper_case(uint8_t(start_line[i - first]))) return false;
    }
    return true;
}

// Some line of the batch file (open for Append, so it is there) already starts the door.
bool batch_file_starts_the_door() {
    ByteString line;
    bool found = false;
    open_channel(batch_file, batch_reading_channel, ChannelMode::input);
    while (!found && !end_of_file(batch_reading_channel)) {
        read_line(batch_reading_channel, line);
        found = starts_the_door(line);
    }
    return found;
}

// The start line at the batch file's end, on a line of its own, unless it is there.
void add_start_line() {
    open_channel(batch_file, batch_channel, ChannelMode::append);
    if (batch_file_starts_the_door()) return;
    if (!appends_on_new_line(batch_channel)) {
        select_output(batch_channel);
        print_line("");
    }
    select_output(batch_channel);
    print_line(start_line);
}

}  // namespace

void setup_main() {
    ByteString name;
    clear_screen();
    run_command(erase_command);
    open_channel(sysop_file, sysop_channel, ChannelMode::append);
    print_text(name_prompt);
    read_keyboard_line("", name);
    select_output(sysop_channel);
    print_line(name);
    add_start_line();
    close_all();
    end_program();
}
