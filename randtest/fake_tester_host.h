#pragma once
// A host for the tester without a window: a set clock and a record of the plotted points.

#include <vector>

#include "tester.h"

namespace randtest {

class FakeTesterHost : public TesterHost {
 public:
  std::uint32_t tickCount() override { return ticks; }
  TimeOfDay utcTimeOfDay() override { return time; }
  void plotPoint(const ScatterPoint& point) override { plotted.push_back(point); }

  std::uint32_t ticks = 0;
  TimeOfDay time;
  std::vector<ScatterPoint> plotted;
};

}  // namespace randtest
