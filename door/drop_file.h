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
// CHAIN.TXT, else DOOR.SYS (whose open then fails). Without a place: C:DOOR.SYS.
DropFile find_drop_file(const DoorOptions& options);
// The form a file's name says: its last name, in any letter case; DOOR.SYS for others.
DropForm form_of_name(const ByteString& name);
// The DORINFOn.DEF of a node as packages name it: 1-9 a digit, 10-35 a letter from A;
// DORINFO1.DEF for any other node.
ByteString dorinfo_name(uint16_t node);

// The readers: port, speed, name and town from the file open on channel.
void read_door_sys(int16_t channel, Caller& caller);
void read_door32_sys(int16_t channel, Caller& caller);
void read_dorinfo(int16_t channel, Caller& caller);
void read_chain_txt(int16_t channel, Caller& caller);
// The reader of the form.
void read_drop_file(DropForm form, int16_t channel, Caller& caller);

// Helpers the line readers share.
// Reads lines up to and including line line_number (the next line read is line 1 at
// first) into target: whole lines, blanks at either end taken away.
void read_line_number(int16_t channel, int16_t& lines_read, int16_t line_number,
                      ByteString& target);
// A port of the form COMn without its colon gets one; any other stays as it is.
void mend_com_port(ByteString& port);
