// Text file channels: numbered disk files read item by item and written by print
// statements; without a selected channel, print statements go to the screen.
#pragma once
#include <stdint.h>

#include "services/byte_string.h"

enum class ChannelMode : uint8_t { input = 1, append = 8 };

void open_channel(const ByteString& path, int16_t channel, ChannelMode mode);
void read_item(int16_t channel, ByteString& target);
// The rest of the line of an Input channel, without its line end (its first 255 bytes);
// at the end of the data raises 62.
void read_line(int16_t channel, ByteString& target);
// True when an Input channel has no more data.
bool end_of_file(int16_t channel);
// True when an Append channel's file is empty or ends with a line end where the new
// text goes.
bool appends_on_new_line(int16_t channel);
void select_output(int16_t channel);
void print_text(const ByteString& text);
void print_line(const ByteString& text);
void close_all();
