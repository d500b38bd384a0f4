#pragma once
// The tester as the window creates it, for runs without a window: the platform's clock and no
// scatter picture.

#include <cstdint>
#include <optional>

#include "tester.h"

namespace randtest {

class WindowlessTester {
 public:
  // Seeded from the clock as in the window, or from `seed`: a seeded tester repeats, so its
  // tick count (added at the start of runs of Generators 1 and 3) is 0.
  explicit WindowlessTester(std::optional<std::uint32_t> seed);
  WindowlessTester(const WindowlessTester&) = delete;
  WindowlessTester& operator=(const WindowlessTester&) = delete;

  Tester& tester() { return tester_; }

 private:
  class Host : public TesterHost {
   public:
    explicit Host(bool seeded) : seeded_(seeded) {}
    std::uint32_t tickCount() override;
    TimeOfDay utcTimeOfDay() override;
    void plotPoint(const ScatterPoint&) override {}

   private:
    bool seeded_;
  };

  Host host_;
  Tester tester_;
};

}  // namespace randtest
