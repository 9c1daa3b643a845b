// The sysop set-up: asks for the sysop's caller name, stores it in sysop.dat and appends
// the door's start line to QDINIT.BAT.
#pragma once

[[noreturn]] void setup_main();
