// The drop file a BBS wrote for the call: where it is, which form it has, and one reader
// per form that fills the caller value from an open Input channel.
#pragma once
#include <stdint.h>

#include "door/caller.h"
#include "door/door_options.h"
#include "services/byte_string.h"

enum class DropForm : uint8_t { door_sys, door32_sys, dorinfo, chain_txt };

struct DropFile {
    ByteString name;  // as the channel is opened by it
    DropForm form;
};

// The drop file of the options' place: a named file by its name's form; in a directory
// the first that exists of DOOR.SYS, DOOR32.SYS, DORINFOn.DEF (the node's), DORINFO1.DEF,
// CHAIN.TXT, else DOOR.SYS (whose open then fails). Without a place: C:DOOR.SYS. The
// node's DORINFOn.DEF is named as packages name it: 1-9 a digit, 10-35 a letter from A;
// DORINFO1.DEF for any other node.
DropFile find_drop_file(const DoorOptions& options);
// The form a file's name says: its last name, in any letter case; DOOR.SYS for others.
DropForm form_of_name(const ByteString& name);

// The readers: port, speed, name and town from the file open on channel.
void read_door_sys(int16_t channel, Caller& caller);
void read_door32_sys(int16_t channel, Caller& caller);
void read_dorinfo(int16_t channel, Caller& caller);
void read_chain_txt(int16_t channel, Caller& caller);
// The reader of the form.
void read_drop_file(DropForm form, int16_t channel, Caller& caller);

// What the line readers share: a form read as whole lines, each line that gives the
// caller something named by its number (from 1, in rising order) and its use; blanks
// around each line are left out.
enum class LineUse : uint8_t {
    port,         // as it stands, COMn given its colon
    comm_type,    // 0 LOCAL:, 1 COM:, 2 TELNET:, another as it stands
    port_number,  // n, shown as COMn:
    speed,        // as it stands
    speed_word,   // up to its first blank ("38400 BAUD,N,8,1" gives 38400)
    name,         // the name, or its first part
    last_name,    // joined to the first part by a blank
    town,
};
struct LineOfForm {
    int16_t line;
    LineUse use;
};
void read_lines_of_form(int16_t channel, const LineOfForm* lines, int16_t count, Caller& caller);
template <int16_t count>
void read_lines_of_form(int16_t channel, const LineOfForm (&lines)[count], Caller& caller) {
    read_lines_of_form(channel, lines, count, caller);
}
// A port of the form COMn without its colon gets one; any other stays as it is.
void mend_com_port(ByteString& port);
