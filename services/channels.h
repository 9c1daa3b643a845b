// Text file channels: numbered disk files read item by item and written by print
// statements; without a selected channel, print statements go to the screen.
#pragma once
#include <stdint.h>

#include "services/byte_string.h"

enum class ChannelMode : uint8_t { input = 1, append = 8 };

void open_channel(const ByteString& path, int16_t channel, ChannelMode mode);
void read_item(int16_t channel, ByteString& target);
void select_output(int16_t channel);
void print_text(const ByteString& text);
void print_line(const ByteString& text);
void close_all();
