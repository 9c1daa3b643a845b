// The order of the replacement, and what a later run finds after any stop:
//   1. QDNEWn.CLR and QDNEWn.BBS written, each whole, and closed .CLR first (a run
//      that fails here removes them);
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
#include "door/node_files.h"
#include "services/channels.h"
#include "services/command.h"
#include "services/whole_files.h"

namespace {

constexpr int16_t clr_channel = 2;
constexpr int16_t bbs_channel = 3;

bool whole(const char* full_path) { return listed_callers(full_path) > 0; }

void erase_display_files(const NodeFiles& files) {
    run_command(text_view(files.erase_command));
    check_erased(text_view(files.clr));  // never a second record after the old
    check_erased(text_view(files.bbs));
}

void put_in_place(const NodeFiles& files) {
    name_file(files.side_clr, files.clr);
    name_file(files.side_bbs, files.bbs);
}

void finish_stopped_run(const NodeFiles& files) {
    bool clr_there = file_present(files.side_clr), bbs_there = file_present(files.side_bbs);
    if (!clr_there && !bbs_there) return;
    bool bbs_whole = bbs_there && whole(files.side_bbs);
    if (clr_there && bbs_whole && whole(files.side_clr)) {
        erase_display_files(files);
        put_in_place(files);
    } else if (!clr_there && bbs_whole && !file_present(files.bbs)) {
        name_file(files.side_bbs, files.bbs);
    } else {
        if (bbs_there) kill_file(files.side_bbs);
        if (clr_there) kill_file(files.side_clr);
    }
}

// Both side files, written at once, written out, and closed .CLR first. A side file there now was
// made by someone else since: it is never appended to. A run that cannot finish them removes what
// it created of them.
void write_side_files(const NodeFiles& files, const Caller& caller, const char* list_source,
                      int16_t kept_callers) {
    open_new_channel(text_view(files.side_clr), clr_channel);
    open_new_channel(text_view(files.side_bbs), bbs_channel);
    write_caller_list(clr_channel, caller, list_source, kept_callers);
    write_caller_list(bbs_channel, caller, list_source, kept_callers);
    write_out(clr_channel);  // every write done while both can still be removed
    write_out(bbs_channel);
    close_channel(clr_channel);
    close_channel(bbs_channel);
}

// One record, as the door has always written it: the erase first, then both files.
void write_in_place(const NodeFiles& files, const Caller& caller) {
    erase_display_files(files);
    open_channel(text_view(files.clr), clr_channel, ChannelMode::append);
    open_channel(text_view(files.bbs), bbs_channel, ChannelMode::append);
    write_caller_list(clr_channel, caller, nullptr, 0);
    write_caller_list(bbs_channel, caller, nullptr, 0);
}

}  // namespace

void replace_display_files(const Caller& caller, const NodeFiles& files, int16_t keep) {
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
    write_side_files(files, caller, list_source, kept);
    erase_display_files(files);
    put_in_place(files);
}
