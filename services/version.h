// The version of TOLVA, for both programs: the door's box shows it, --version prints it
// with the copyright and licence lines.
#pragma once

#define TOLVA_VERSION "1.03"
#define TOLVA_COPYRIGHT "Copyright (c) the TOLVA developers"
#define TOLVA_LICENSE \
    "License: MIT; this is free software: you are free to change and redistribute it."
