/*
 * Reads two system clocks and reduces one to a millisecond counter, the other to hours, minutes,
 * seconds and milliseconds.
 */
#include "clock.h"

#include <chrono>
#include <ctime>

namespace platform {

std::uint32_t tickCount() {
  timespec now{};
  // CLOCK_BOOTTIME counts from system start and keeps counting through suspend.
  clock_gettime(CLOCK_BOOTTIME, &now);
  // Summed in 64 bits, so only the cast below wraps: after 4294967296 ms, about 49.7 days, the
  // result is back at 0.
  const auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                  static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<std::uint32_t>(ms);
}

TimeOfDay utcTimeOfDay() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  // system_clock counts in UTC, so flooring to days gives UTC midnight.
  const auto sinceMidnight = now - floor<days>(now);
  const hh_mm_ss<milliseconds> hms{duration_cast<milliseconds>(sinceMidnight)};
  return TimeOfDay{static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                   static_cast<int>(hms.seconds().count()),
                   static_cast<int>(hms.subseconds().count())};
}

}  // namespace platform
