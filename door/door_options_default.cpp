// The options of a run without switches, until the door reads its command line.
#include "door/door_options.h"

namespace {

const DoorOptions defaults;

}  // namespace

const DoorOptions& door_options() { return defaults; }
