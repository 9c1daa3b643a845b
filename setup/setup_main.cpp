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

// Lengths that the set-up's run depends on.
static_assert(sizeof erase_command - 1 == 15,
              "the interpreter is given the tail \"/C \" and these 15 bytes, count byte 18");
static_assert(sizeof name_prompt - 1 == 47,
              "the name is typed from column 48: where the prompt wraps follows from it");

constexpr int16_t sysop_channel = 1;
constexpr int16_t batch_channel = 2;
constexpr int16_t batch_reading_channel = 3;

bool is_blank(uint8_t byte) { return byte == ' ' || byte == '\t'; }

uint8_t upper_case(uint8_t byte) { return byte >= 'a' && byte <= 'z' ? byte - 'a' + 'A' : byte; }

// Whether the line at index holds word (upper case), in any letter case; index moves on.
bool skip_word(const ByteString& line, int16_t& index, const char* word) {
    int16_t at = index;
    for (; *word != '\0'; ++word, ++at) {
        if (at == line.length() || upper_case(line[at]) != uint8_t(*word)) return false;
    }
    index = at;
    return true;
}

// The line starts the door: the command TOLVA (or TOLVA.COM) in any letter case, after
// blanks, alone or before blanks, redirections or a pipe ("Tolva <NUL").
bool starts_the_door(const ByteString& line) {
    int16_t index = 0;
    while (index < line.length() && is_blank(line[index])) ++index;
    if (index < line.length() && line[index] == '@') ++index;
    if (!skip_word(line, index, "TOLVA")) return false;
    skip_word(line, index, ".COM");
    if (index == line.length()) return true;
    uint8_t next = line[index];
    return is_blank(next) || next == '<' || next == '>' || next == '|';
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
    prepare_erase(sysop_file);  // erased and made by the one DOS name
    run_command(erase_command);
    check_erased(sysop_file);
    open_channel(sysop_file, sysop_channel, ChannelMode::append);
    print_text(name_prompt);
    read_keyboard_line("", name);
    select_output(sysop_channel);
    print_line(name);
    add_start_line();
    close_all();
    end_program();
}
