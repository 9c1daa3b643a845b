// The order of the replacement, and what a later run finds after any stop:
//   1. QDNEWn.CLR written whole and closed, then QDNEWn.BBS;
//   2. ERASE QDNODn.* through the interpreter, and the check that both are gone;
//   3. QDNEWn.CLR renamed QDNODn.CLR, then QDNEWn.BBS renamed QDNODn.BBS.
// A run finding side files first finishes or undoes the stopped run: both side files
// whole (stopped in 2 or 3) or only QDNEWn.BBS whole (stopped between the renames): the
// steps from 2 on; any other side file (stopped in 1, or a .BBS beside a display .BBS
// that a single record's run wrote since) is removed, .BBS first, so that a .BBS left
// alone always means step 3. Side files are never shown by the BBS, and a cut one is
// never read: the list takes only a whole box.
#include "door/display_files.h"

#include "door/caller_list.h"
#include "door/door.h"
#include "services/channels.h"
#include "services/command.h"
#include "services/file_names.h"
#include "services/line_reader.h"

namespace {

constexpr int name_room = 28;    // C:\QD\DISPLAY\QDNODnnn.CLR
constexpr int16_t kind_at = 16;  // NOD or NEW
constexpr int16_t erase_room = 6 + name_room;

struct NodeFiles {
    char clr[name_room], bbs[name_room];            // the display files
    char side_clr[name_room], side_bbs[name_room];  // the new files before their rename
    char erase[erase_room];                         // the interpreter's command
};

// from to to, NUL-ended; the length.
int16_t copy(char* to, const char* from) {
    int16_t length = 0;
    while ((to[length] = from[length]) != 0) ++length;
    return length;
}

// The name of the kind (NOD, NEW) with the extension, from the node's display name.
void name_of(char* to, const char* display_name, const char* kind, const char* extension) {
    int16_t end = copy(to, display_name);
    for (int16_t i = 0; i < 3; ++i) to[kind_at + i] = kind[i];
    copy(to + end, extension);
}

void node_files(uint16_t node, NodeFiles& files) {
    char display_name[name_room];
    int16_t at = copy(display_name, "C:\\QD\\DISPLAY\\QDNOD");
    if (node >= 100) display_name[at++] = static_cast<char>('0' + node / 100);
    if (node >= 10) display_name[at++] = static_cast<char>('0' + node / 10 % 10);
    display_name[at++] = static_cast<char>('0' + node % 10);
    display_name[at] = 0;
    name_of(files.clr, display_name, "NOD", ".CLR");
    name_of(files.bbs, display_name, "NOD", ".BBS");
    name_of(files.side_clr, display_name, "NEW", ".CLR");
    name_of(files.side_bbs, display_name, "NEW", ".BBS");
    at = copy(files.erase, "ERASE ");
    at = static_cast<int16_t>(at + copy(files.erase + at, display_name));
    copy(files.erase + at, ".*");
}

int16_t length_of(const char* text) {
    int16_t length = 0;
    while (text[length] != 0) ++length;
    return length;
}

ByteView text_of(const char* text) {
    return ByteView(reinterpret_cast<const uint8_t*>(text), length_of(text));
}

bool present(const char* full_path) {
    LineReader reader(full_path);
    return reader.found();
}

bool whole(const char* full_path) { return listed_callers(full_path) > 0; }

void erase_display_files(const NodeFiles& files) {
    run_command(text_of(files.erase));
    check_erased(files.clr);  // never a second record after the old
    check_erased(files.bbs);
}

void put_in_place(const NodeFiles& files) {
    name_file(files.side_clr, files.clr);
    name_file(files.side_bbs, files.bbs);
}

void finish_stopped_run(const NodeFiles& files) {
    bool clr_there = present(files.side_clr), bbs_there = present(files.side_bbs);
    if (!clr_there && !bbs_there) return;
    bool bbs_whole = bbs_there && whole(files.side_bbs);
    if (clr_there && bbs_whole && whole(files.side_clr)) {
        erase_display_files(files);
        put_in_place(files);
    } else if (!clr_there && bbs_whole && !present(files.bbs)) {
        name_file(files.side_bbs, files.bbs);
    } else {
        if (bbs_there) kill_file(files.side_bbs);
        if (clr_there) kill_file(files.side_clr);
    }
}

// A side file there now was made by someone else since: it is never appended to.
void write_side_file(const char* side, int16_t channel, const Caller& caller,
                     const char* list_source, int16_t kept_callers) {
    check_erased(side);
    open_channel(text_of(side), channel, ChannelMode::append);
    write_caller_list(channel, caller, list_source, kept_callers);
    close_all();
}

// One record, as the door has always written it: the erase first, then both files.
void write_in_place(const NodeFiles& files, const Caller& caller) {
    erase_display_files(files);
    open_channel(text_of(files.clr), 2, ChannelMode::append);
    open_channel(text_of(files.bbs), 3, ChannelMode::append);
    write_caller_list(2, caller, nullptr, 0);
    write_caller_list(3, caller, nullptr, 0);
}

}  // namespace

void replace_display_files(const Caller& caller, uint16_t node, int16_t keep) {
    NodeFiles files;
    node_files(node, files);
    if (keep == 1) {
        write_in_place(files, caller);
        return;
    }
    finish_stopped_run(files);
    const char* list_source = files.clr;
    int16_t listed = listed_callers(files.clr);
    if (listed == 0) {
        list_source = files.bbs;
        listed = listed_callers(files.bbs);
    }
    int16_t kept = listed < keep - 1 ? listed : static_cast<int16_t>(keep - 1);
    write_side_file(files.side_clr, 2, caller, list_source, kept);
    write_side_file(files.side_bbs, 3, caller, list_source, kept);
    erase_display_files(files);
    put_in_place(files);
}
