// The order of the replacement, and what a later run finds after any stop:
//   1. QDNEWn.CLR written whole and closed, then QDNEWn.BBS;
//   2. ERASE QDNODn.* through the interpreter, and the check that both are gone;
//   3. QDNEWn.CLR renamed QDNODn.CLR, then QDNEWn.BBS renamed QDNODn.BBS.
// A run finding side files first finishes or undoes the stopped run: both side files
// whole (stopped in 2 or 3) or only QDNEWn.BBS whole (stopped between the renames): the
// steps from 2 on; any other side file (stopped in 1) is removed, .BBS first, so that a
// .BBS left alone always means step 3. Side files are never shown by the BBS, and a cut
// one is never read: the list takes only a whole box.
#include "door/display_files.h"

#include "door/caller_list.h"
#include "door/door.h"
#include "services/channels.h"
#include "services/command.h"
#include "services/file_names.h"
#include "services/line_reader.h"

namespace {

constexpr int name_room = 40;

struct NodeFiles {
    char clr[name_room], bbs[name_room];            // the display files
    char side_clr[name_room], side_bbs[name_room];  // the new files before their rename
    char erase[name_room];                          // the interpreter's command
    int16_t erase_length;
};

// text from at on, NUL-ended; the new end.
int16_t put(char* to, int16_t at, const char* text) {
    for (int16_t i = 0; text[i] != 0; ++i) to[at++] = text[i];
    to[at] = 0;
    return at;
}

int16_t put_node(char* to, int16_t at, uint16_t node) {
    if (node >= 100) to[at++] = static_cast<char>('0' + node / 100);
    if (node >= 10) to[at++] = static_cast<char>('0' + node / 10 % 10);
    to[at++] = static_cast<char>('0' + node % 10);
    to[at] = 0;
    return at;
}

void name_of(char* to, const char* base, uint16_t node, const char* extension) {
    int16_t at = put(to, 0, "C:\\QD\\DISPLAY\\");
    at = put(to, put_node(to, put(to, at, base), node), extension);
}

NodeFiles node_files(uint16_t node) {
    NodeFiles files;
    name_of(files.clr, "QDNOD", node, ".CLR");
    name_of(files.bbs, "QDNOD", node, ".BBS");
    name_of(files.side_clr, "QDNEW", node, ".CLR");
    name_of(files.side_bbs, "QDNEW", node, ".BBS");
    int16_t at = put(files.erase, 0, "ERASE ");
    at = put(files.erase, at, files.clr);
    files.erase_length = static_cast<int16_t>(at - 4);  // QDNODn.* in place of .CLR
    files.erase[files.erase_length++] = '.';
    files.erase[files.erase_length++] = '*';
    files.erase[files.erase_length] = 0;
    return files;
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
    run_command(ByteView(reinterpret_cast<const uint8_t*>(files.erase), files.erase_length));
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
    } else if (!clr_there && bbs_whole) {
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

}  // namespace

void replace_display_files(const Caller& caller, uint16_t node, int16_t keep) {
    NodeFiles files = node_files(node);
    finish_stopped_run(files);
    const char* list_source = nullptr;
    int16_t listed = 0;
    if (keep > 1) {
        list_source = files.clr;
        listed = listed_callers(files.clr);
        if (listed == 0) {
            list_source = files.bbs;
            listed = listed_callers(files.bbs);
        }
    }
    int16_t kept = listed < keep - 1 ? listed : static_cast<int16_t>(keep - 1);
    write_side_file(files.side_clr, 2, caller, list_source, kept);
    write_side_file(files.side_bbs, 3, caller, list_source, kept);
    erase_display_files(files);
    put_in_place(files);
}
