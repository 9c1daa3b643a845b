// The version of TOLVA, for both programs: the door's box shows it, --version prints it.
#pragma once

#define TOLVA_VERSION "1.03"
