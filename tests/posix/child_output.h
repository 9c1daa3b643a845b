// The shared toolkit's child runner under its name in the Linux stand-in's tests: a child
// process whose standard output is a pipe, what it wrote and how it ended.
#pragma once
#include "support/program_run.h"

using toolkit::output_of_child;
