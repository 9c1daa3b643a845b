// doscmd's commands; each takes the parameters that follow the command word.
#pragma once
#include <stddef.h>

namespace doscmd {

// ERASE and DEL: deletes every file the one pattern parameter names.
void erase_command(const char* const* parameters, size_t count);

}  // namespace doscmd
