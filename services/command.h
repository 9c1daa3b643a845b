// Command interpreter launch: one command line carried out by COMSPEC's interpreter.
#pragma once
#include "services/byte_string.h"

void run_command(const ByteString& command_text);
// After a command that erases full_path (a full DOS path): 75 Path/File access error when
// the file is still there (a record added to it would follow the old one).
void check_erased(const char* full_path);
