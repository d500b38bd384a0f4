#pragma once
// Clock services of the kit: the system's millisecond counter and the time of day in UTC.

#include <cstdint>

namespace platform {

// Milliseconds since the system started, as a 32-bit number that wraps.
std::uint32_t tickCount();

struct TimeOfDay {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

// The current time of day in UTC.
TimeOfDay utcTimeOfDay();

}  // namespace platform
