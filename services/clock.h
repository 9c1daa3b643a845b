// The operating system's local time of day.
#pragma once
#include <stdint.h>

struct ClockReading {
    uint8_t hours, minutes, seconds, hundredths;
};

ClockReading read_clock();
