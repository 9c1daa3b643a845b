// The Linux stand-in's own calls beside pc.h, for its other parts and its tests.
#pragma once

namespace posix {

// Builds the environment block again from the process environment (it is built once,
// at the first environment_block call).
void rebuild_environment_block();

// SIGPIPE back to the disposition that the run's first platform call found (it is
// ignored from then on); for give_back_handlers.
void give_back_broken_pipe();
// SIGPIPE was ignored when the run's first platform call came (or now, before it): a
// child started gets it that way.
bool broken_pipe_ignored_at_start();

}  // namespace posix
