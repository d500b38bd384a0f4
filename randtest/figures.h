#pragma once
// The display snapshot: the texts, the spread and the two bar positions shown twice a second.

#include <string>

#include "tester_state.h"

namespace randtest {

struct Figures {
  std::string currentText;
  std::string countText;
  std::string maxText;
  std::string averageText;
  std::string minText;
  std::string repeatText;
  std::string initialText;
  std::string spreadText;
  int maxPercent = 0;
  int minPercent = 0;
};

Figures makeFiguresOf(const TesterState& state, char decimalSeparator);

// A number in the general format: at most 15 significant digits without trailing zeros, plain
// from 0.0001 up to below 10^15 (and for 0), otherwise a mantissa, "E" and the exponent
// ("1.5E-5", "2E15").
std::string formatGeneral(long double value, char decimalSeparator);

// Exactly 8 upper-case hexadecimal digits.
std::string hexWord(std::uint32_t value);

}  // namespace randtest
