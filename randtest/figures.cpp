/*
 * Turns a tester state into the texts and bar positions to display. makeFiguresOf reads the
 * largest and smallest tallies once, so the texts, the spread and both percentages rest on the
 * same two numbers. The helpers fix the number formats independently of the C locale, except for
 * the decimal separator, which the caller chooses.
 */
#include "figures.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace randtest {
namespace {

// Rounds to the nearest integer, ties to even, and keeps the result within 0 to 100.
int percentOf(long double value) {
  // In the default rounding mode 2.5 gives 2 and 3.5 gives 4. The limit is applied before the
  // cast, since a huge quotient would not fit in an int.
  const long double rounded = std::nearbyint(value);
  return rounded >= 100.0L ? 100 : static_cast<int>(rounded);
}

}  // namespace

std::string hexWord(std::uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

std::string formatGeneral(long double value, char decimalSeparator) {
  // Also catches negative zero, which would otherwise be written as "-0".
  if (value == 0) return "0";
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const std::size_t e = text.find('e');
  std::string formatted(text.substr(0, e));
  if (const auto dot = formatted.find('.'); dot != std::string::npos) {
    formatted[dot] = decimalSeparator;
  }
  if (e != std::string_view::npos) {
    // The exponent without "+" and without leading zeros.
    formatted.push_back('E');
    if (text[e + 1] == '-') formatted.push_back('-');
    // to_chars puts a sign after the "e" every time, so the digits start two places on: "5e-05"
    // becomes "5E-5".
    std::string_view digits = text.substr(e + 2);
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    formatted.append(digits);
  }
  return formatted;
}

Figures makeFiguresOf(const TesterState& state, char decimalSeparator) {
  const std::uint64_t maxCount = state.maxCount();
  const std::uint64_t minCount = state.minCount();
  Figures figures;
  figures.currentText = hexWord(state.currentValue);
  figures.countText = std::to_string(state.valueCount);
  figures.maxText = std::to_string(maxCount);
  figures.averageText = std::to_string(state.averageCount());
  figures.minText = std::to_string(minCount);
  figures.repeatText = std::to_string(state.repeatCount);
  figures.initialText = hexWord(state.initialValue);

  // One hundredth of the count, so that a tally divided by it is a percentage: with 200 values the
  // scale is 2, and a tally of 7 gives 3.5. With nothing counted, 0.01 avoids a division by zero.
  const double scale = state.valueCount > 0
                           ? static_cast<double>(static_cast<long double>(state.valueCount) / 100)
                           : 0.01;
  // The quotients are formed in extended precision (64-bit significand, so the 64-bit counts
  // convert exactly).
  const std::uint64_t gap = maxCount - minCount;
  figures.spreadText = formatGeneral(static_cast<long double>(gap) / scale, decimalSeparator);
  figures.maxPercent = percentOf(static_cast<long double>(maxCount) / scale);
  figures.minPercent = percentOf(static_cast<long double>(minCount) / scale);
  return figures;
}

}  // namespace randtest
