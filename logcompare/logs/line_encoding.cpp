/*
 * Decides whether a row is UTF-8 and finds where its characters begin and end. IsUtf8Row checks
 * every byte, while CharacterLength and CharacterStart take its answer as `utf8` and look only at
 * lead or continuation bits, so the flag must match the row.
 */
#include "line_encoding.h"

#include <algorithm>

namespace logcompare {
namespace {

bool IsContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

}  // namespace

bool HasHighByte(std::string_view row) {
  return std::any_of(row.begin(), row.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

bool IsUtf8Row(std::string_view row) {
  bool high = false;
  std::size_t i = 0;
  while (i < row.size()) {
    const auto lead = static_cast<unsigned char>(row[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    high = true;
    std::size_t length = 0;
    // The allowed range of the second byte narrows where a shorter form or a surrogate
    // would otherwise be spelled.
    unsigned char low = 0x80;
    unsigned char top = 0xBF;
    // 0xC0 and 0xC1 could only begin overlong forms, so they fall through to the rejection with
    // stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) top = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) top = 0x8F;
    } else {
      return false;
    }
    // Must come before row[i + 1] is read, as a lead byte may end the row.
    if (row.size() - i < length) return false;
    const auto second = static_cast<unsigned char>(row[i + 1]);
    if (second < low || second > top) return false;
    for (std::size_t k = 2; k < length; ++k) {
      if (!IsContinuation(static_cast<unsigned char>(row[i + k]))) return false;
    }
    i += length;
  }
  return high;
}

std::size_t CharacterLength(std::string_view row, std::size_t at, bool utf8) {
  if (!utf8 || at >= row.size()) return 1;
  const auto lead = static_cast<unsigned char>(row[at]);
  if (lead < 0x80) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

// In "a\xC3\xBC", byte 2 is a continuation, so the answer is 1. The row's length is returned
// unchanged, as an end position.
std::size_t CharacterStart(std::string_view row, std::size_t at, bool utf8) {
  at = std::min(at, row.size());
  if (!utf8) return at;
  while (at > 0 && at < row.size() && IsContinuation(static_cast<unsigned char>(row[at]))) --at;
  return at;
}

}  // namespace logcompare
