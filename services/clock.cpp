// The operating system's local time of day.
#include "services/clock.h"

#include "platform/pc.h"

ClockReading read_clock() {
    pc::TimeOfDay now = pc::time_of_day();
    return {now.hours, now.minutes, now.seconds, now.hundredths};
}
