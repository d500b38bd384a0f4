#include "bar_chart.h"

#include <cmath>
#include <cstdint>

namespace randtest {
namespace {

const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kYellow = qRgb(255, 255, 0);
const QRgb kRed = qRgb(255, 0, 0);
constexpr int kBottomRow = 100;  // the lowest row of the field

// Height in rows of a tally above the lowest one, rounded to the nearest integer (ties to
// even). The difference is unsigned, as the tallies are.
long double barHeight(std::uint64_t tally, std::uint64_t low, double step) {
  return std::nearbyint(static_cast<long double>(tally - low) / step);
}

// A vertical line from the bottom row up to `top`, without the end point itself. A tally below
// the lowest one (possible only between "Clear" and the next count) would run off the picture;
// the bar stops at the top of the field so the frame stays whole.
void drawBar(QImage& picture, int x, long double top) {
  if (top == kBottomRow + 1) {  // the line runs down one row: only its start point
    picture.setPixel(x, kBottomRow, kYellow);
    return;
  }
  const int firstRow = top < 0 ? 1 : std::max(1, static_cast<int>(top) + 1);
  for (int y = kBottomRow; y >= firstRow; --y) picture.setPixel(x, y, kYellow);
}

}  // namespace

QImage makeChartPicture() {
  QImage picture(kChartWidth, kChartHeight, QImage::Format_RGB32);
  picture.fill(kRed);
  for (int y = 1; y <= kBottomRow; ++y) {
    for (int x = 1; x < kChartWidth - 1; ++x) picture.setPixel(x, y, kBlue);
  }
  return picture;
}

void drawBarChart(QImage& picture, const TesterState& state) {
  const std::uint64_t low = state.minCount();
  double step = static_cast<double>(state.maxCount() - low) / 100;
  if (step == 0) step = 0.01;

  for (int y = 1; y <= kBottomRow; ++y) {
    for (int x = 1; x < kChartWidth - 1; ++x) picture.setPixel(x, y, kBlue);
  }
  const auto& counts = state.bitCounts.counts();
  for (int bit = 0; bit < 32; ++bit) {
    const long double top = kBottomRow + 1 - barHeight(counts[bit], low, step);
    for (int x = 3 * bit + 1; x <= 3 * bit + 3; ++x) drawBar(picture, x, top);
  }
  // The average line may lie on the frame's bottom row; it covers x 1 to 96.
  const long double height = std::min(barHeight(state.averageCount(), low, step), 100.0L);
  const int y = kBottomRow + 1 - static_cast<int>(height);
  for (int x = 1; x < kChartWidth - 1; ++x) picture.setPixel(x, y, kRed);
}

}  // namespace randtest
