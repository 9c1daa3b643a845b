// doscmd's commands; each takes the parameters that follow the command word.
#pragma once
#include <string>
#include <vector>

namespace doscmd {

// ERASE and DEL: deletes every file the one pattern parameter names.
void erase_command(const std::vector<std::string>& parameters);

}  // namespace doscmd
