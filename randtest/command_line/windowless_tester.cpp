#include "windowless_tester.h"

#include "clock.h"

namespace randtest {

std::uint32_t WindowlessTester::Host::tickCount() {
  return seeded_ ? 0 : platform::tickCount();
}

TimeOfDay WindowlessTester::Host::utcTimeOfDay() {
  const platform::TimeOfDay now = platform::utcTimeOfDay();
  return {now.hour, now.minute, now.second, now.millisecond};
}

WindowlessTester::WindowlessTester(std::optional<std::uint32_t> seed)
    : host_(seed.has_value()), tester_(host_, SideInputChoices{}) {
  if (seed) {
    tester_.initTesterWithSeed(*seed);
  } else {
    // As in the window, the carried word starts from an address of the program.
    tester_.setSideInputChoices(
        {SideInputChoices{}.sideFlags,
         static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(this)) | 1u});
    tester_.initTester();
  }
}

}  // namespace randtest
