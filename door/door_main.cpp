// The door's run: read the sysop file and the caller from the drop file, then either
// replace the node display files with a record of this caller or leave them alone for
// the sysop.
#include "door/caller.h"
#include "door/display_files.h"
#include "door/door.h"
#include "door/door_options.h"
#include "door/drop_file.h"
#include "door/node_files.h"
#include "services/channels.h"
#include "services/console.h"
#include "services/program_frame.h"

namespace {

// The door's channels.
constexpr int16_t drop_file_channel = 1;
constexpr int16_t sysop_file_channel = 4;

// The report's colours: its mark, then its text, then the colour the door leaves.
constexpr int32_t mark_colour = 31;       // bright white, blinking
constexpr int32_t text_colour = 14;       // yellow
constexpr int32_t left_colour = 15;       // bright white
constexpr int32_t report_background = 0;  // black

const uint8_t report_mark[] = {0xFE};  // a small filled square

// The drop file open on its channel: C:DOOR.SYS as a DOS path without a place, else
// the name the place led to, as the host names files.
void open_drop_file(const DoorOptions& options, const DropFile& drop_file) {
    if (options.drop_place.empty()) {
        open_channel(drop_file.name, drop_file_channel, ChannelMode::input);
        return;
    }
    open_named_channel(drop_file.name, drop_file_channel);
}

// The report: the mark, then the text in yellow, ended by last.
void start_report() {
    set_color(mark_colour);
    print_text(ByteView(report_mark, 1));
    set_color(text_colour, report_background);
}

void end_report(const ByteString& last) {
    print_line(last);
    set_color(left_colour, report_background);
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
    const DoorOptions& options = door_options();
    Caller caller{options.node, ByteString(), ByteString(), ByteString(), ByteString()};
    ByteString sysop_name;

    DropFile drop_file = find_drop_file(options);
    open_channel("C:SYSOP.dat", sysop_file_channel, ChannelMode::input);
    open_drop_file(options, drop_file);
    read_drop_file(drop_file.form, drop_file_channel, caller);
    read_item(sysop_file_channel, sysop_name);

    // The names as read: only the record writes caller text with its codes replaced.
    if (caller.name == sysop_name) {
        close_all();
        report(" SYSOP Called Local...No Addition");
        end_program();
    }

    NodeFiles files = node_files(options);
    replace_display_files(caller, files, options.keep);
    close_all();
    report_added(files);
    end_program();
}
