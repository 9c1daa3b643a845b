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
    open_channel(batch_file, batch_channel, ChannelMode::append);
    select_output(batch_channel);
    print_line(start_line);
    close_all();
    end_program();
}
