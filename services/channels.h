// Text file channels: numbered disk files read item by item and written by print
// statements; without a selected channel, print statements go to the screen.
#pragma once
#include <stdint.h>

#include "services/byte_string.h"

enum class ChannelMode : uint8_t { input = 1, append = 8 };

void open_channel(const ByteString& path, int16_t channel, ChannelMode mode);
// An Append channel on a new file that the run writes whole, made by the exclusive create:
// 75 when a file or a link is there by that name already (never appended to). A write
// that fails on it, and a run that ends with an error while it is open, remove the file:
// the name holds the whole file or none.
void open_new_channel(const ByteString& path, int16_t channel);
// An Input channel on path when a file is there: false, nothing opened, when nothing is
// found by that name; the open's failures raise as open_channel's Input does.
bool open_channel_if_found(const ByteString& path, int16_t channel);
// An Input channel on a file named as the program's caller handed it over (named_files.h),
// which may lie outside the drives; it fails as open_channel's Input does.
void open_named_channel(const ByteString& name, int16_t channel);
void read_item(int16_t channel, ByteString& target);
// The rest of the current line as it stands, commas and quotes included, without its line
// end (CR, CR LF, or what the host's text ends lines with), its first 255 bytes kept; at
// the end of the data raises 62, on an Append channel 54.
void read_line(int16_t channel, ByteString& target);
// True when an Input channel has no more data.
bool end_of_file(int16_t channel);
// True when an Append channel's file is empty or ends with a line end where the new
// text goes.
bool appends_on_new_line(int16_t channel);

// A line of a file looked at before it is trusted, bounded so that no line of a foreign
// file can fill the string space: the bytes before the next CR LF as the file holds them
// (no host line end read as CR LF, a Ctrl-Z a byte like any other).
constexpr int16_t bounded_line_room = 255;  // the largest room taken
enum class LineKind : uint8_t {
    line,         // a whole line of at most room bytes, its CR LF left out
    end_of_file,  // no byte left
    not_a_line,   // longer than room, cut off by the end, or a lone CR or LF
};
// After not_a_line the channel stays at its end. target is set for a line only; on an
// Append channel raises 54.
LineKind read_bounded_line(int16_t channel, ByteString& target, int16_t room);
void select_output(int16_t channel);
void print_text(const ByteString& text);
void print_line(const ByteString& text);
// The bytes an Append channel holds written to its file now, as its close would.
void write_out(int16_t channel);
void close_channel(int16_t channel);
void close_all();
// After a failure: the files that Append opens made and that got no bytes, and the new
// files of open_new_channel still open, are closed and removed, so that a failed run
// leaves no empty or cut file it made.
void remove_unfinished_files();

// Before a command that erases path: its full DOS path is formed (raising as an open
// would when it has none, a working directory DOS cannot name included), so that nothing
// is erased that the open after it could not name again.
void prepare_erase(const ByteString& path);
// After a command that erases path: 75 Path/File access error when the file is still
// there (a record added to it would follow the old one). The Append open of path then
// makes a new file only: a name found there (another user's file or link) gives 75.
void check_erased(const ByteString& path);
