// Command interpreter launch: one command line carried out by COMSPEC's interpreter.
#pragma once
#include "services/byte_string.h"

void run_command(const ByteString& command_text);
