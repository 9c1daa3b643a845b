// The door's run: read the drop file and the sysop file, then either replace the node
// display files with a record of this caller or leave them alone for the sysop.
#include "door/door.h"
#include "door/door_options.h"
#include "door/node_files.h"
#include "services/channels.h"
#include "services/command.h"
#include "services/console.h"
#include "services/program_frame.h"

namespace {

const uint8_t report_mark[] = {0xFE};  // a small filled square

// The report: the mark, then the text in yellow, ended by last.
void start_report() {
    set_color(31);
    print_text(ByteView(report_mark, 1));
    set_color(14, 0);
}

void end_report(const ByteString& last) {
    print_line(last);
    set_color(15, 0);
}

void report(const ByteString& text) {
    start_report();
    end_report(text);
}

// " Last Caller Added to QDNODm Files."
void report_added(const NodeFiles& files) {
    start_report();
    print_text(" Last Caller Added to ");
    print_text(text_view(files.name));
    end_report(" Files.");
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
    NodeFiles files = node_files(options);
    run_command(text_view(files.erase_command));
    check_erased(files.clr);  // never a second record after the old
    check_erased(files.bbs);
    open_channel(text_view(files.clr), 2, ChannelMode::append);
    open_channel(text_view(files.bbs), 3, ChannelMode::append);
    write_display_record(2, options.node, comm_port, connect_speed, caller_name, caller_from);
    write_display_record(3, options.node, comm_port, connect_speed, caller_name, caller_from);
    close_all();
    report_added(files);
    end_program();
}
