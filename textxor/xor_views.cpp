/*
 * Turns the A, B and X buffers into display strings and a status flag. ApplyEnablingRules then
 * combines that status with the buttons' current state to decide which are enabled.
 */
#include "xor_views.h"

namespace textxor {
namespace {

constexpr std::size_t kPositionsPerHexLine = 16;

void AppendHex(std::string& line, unsigned char ch) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // 0x0B gives "0B,": the leading zero is written too, so 16 bytes always fill 48 characters.
  line.push_back(kDigits[ch >> 4]);
  line.push_back(kDigits[ch & 0x0F]);
  line.push_back(',');
}

}  // namespace

XorViews MakeViews(const TextBuffer& bufferA, const TextBuffer& bufferB,
                   const TextBuffer& bufferX) {
  XorViews views;
  views.expandedA = bufferA.text();
  views.expandedB = bufferB.text();
  views.xorText = bufferX.text();
  for (std::size_t line = 0; line < views.hexLines.size(); ++line) {
    for (std::size_t i = 0; i < kPositionsPerHexLine; ++i) {
      AppendHex(views.hexLines[line], bufferX.chars[line * kPositionsPerHexLine + i]);
    }
  }
  for (char ch : views.xorText) {
    // An empty XOR never gets here and keeps the default true.
    if (!IsPrintable(static_cast<unsigned char>(ch))) views.status = false;
  }
  views.countText = "Chars  " + std::to_string(bufferA.length);
  return views;
}

CorrectionButtons ApplyEnablingRules(bool status, CorrectionButtons current) {
  if (status) return {false, false, current.correctC};
  return {true, true, true};
}

}  // namespace textxor
