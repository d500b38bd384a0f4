/*
 * Trims and upper-cases the typed text, then builds the number digit by digit, refusing at the
 * first bad character.
 */
#include "initial_value.h"

namespace randtest {
namespace {

bool isBlank(char c) {
  // Without the cast, bytes from 0x80 up would be negative where char is signed, and would pass as
  // blanks.
  return static_cast<unsigned char>(c) <= 32;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::variant<std::uint32_t, std::string> parseInitialValue(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }

  const std::string refusal = "'$" + upper + "' is not a valid integer value";
  // Without this, an empty text would skip the loop and be read as 0.
  if (upper.empty()) return refusal;
  std::uint32_t value = 0;
  for (char c : upper) {
    const int digit = hexDigit(c);
    // A ninth significant digit would not fit in 32 bits.
    if (digit < 0 || value > 0x0FFFFFFFu) return refusal;
    value = value * 16u + static_cast<std::uint32_t>(digit);
  }
  return value;
}

}  // namespace randtest
