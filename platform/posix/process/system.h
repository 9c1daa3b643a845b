// The Linux stand-in's own calls beside pc.h, for its other parts and its tests.
#pragma once

namespace posix {

// Builds the environment block again from the process environment (it is built once,
// at the first environment_block call).
void rebuild_environment_block();

}  // namespace posix
