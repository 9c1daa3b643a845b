// Keyboard line input: a prompt and one line typed and edited at the keyboard.
#pragma once
#include "services/byte_string.h"

void read_keyboard_line(const ByteString& prompt, ByteString& target);
