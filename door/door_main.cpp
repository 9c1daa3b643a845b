// The door's run: read the drop file and the sysop file, then either replace the node
// display files with a record of this caller or leave them alone for the sysop.
#include "door/display_files.h"
#include "door/door.h"
#include "door/door_options.h"
#include "services/channels.h"
#include "services/console.h"
#include "services/program_frame.h"

namespace {

const uint8_t report_mark[] = {0xFE};  // a small filled square

void report(const ByteString& text) {
    set_color(31);
    print_text(ByteView(report_mark, 1));
    set_color(14, 0);
    print_line(text);
    set_color(15, 0);
}

}  // namespace

void door_main() {
    ByteString comm_port, connect_speed, caller_name, caller_from, sysop_name;

    open_channel("C:SYSOP.dat", 4, ChannelMode::input);
    open_channel("C:DOOR.SYS", 1, ChannelMode::input);
    read_item(1, comm_port);
    read_item(1, connect_speed);
    for (int counter = 1; counter <= 8; ++counter) read_item(1, caller_name);
    read_item(1, caller_from);
    read_item(4, sysop_name);

    // The names as read: only the record writes caller text with its codes replaced.
    if (caller_name == sysop_name) {
        close_all();
        report(" SYSOP Called Local...No Addition");
        end_program();
    }

    const DoorOptions& options = door_options();
    Caller caller{options.node, static_cast<ByteString&&>(comm_port),
                  static_cast<ByteString&&>(connect_speed), static_cast<ByteString&&>(caller_name),
                  static_cast<ByteString&&>(caller_from)};
    uint16_t display_node = options.display_node != 0 ? options.display_node : options.node;
    replace_display_files(caller, display_node, options.keep);
    close_all();
    report(" Last Caller Added to " DOOR_DISPLAY_NAME " Files.");
    end_program();
}
