#pragma once
// The bar chart of the 32 bit tallies: a 98 x 102 picture with a red frame, a blue field, one
// yellow bar of three columns per bit and a red line at the average tally.

#include <QImage>

#include "tester_state.h"

namespace randtest {

inline constexpr int kChartWidth = 98;
inline constexpr int kChartHeight = 102;

// The stored picture: the red frame around an empty blue field.
QImage makeChartPicture();

// Redraws the field inside the frame from the tallies; the frame itself is left alone.
void drawBarChart(QImage& picture, const TesterState& state);

}  // namespace randtest
