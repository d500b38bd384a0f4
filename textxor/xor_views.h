#pragma once
// What the window shows of the three buffers, and which correction buttons it enables.

#include <array>
#include <string>

#include "text_buffer.h"

namespace textxor {

struct XorViews {
  std::string expandedA;  // BufferA, positions 1 to n
  std::string expandedB;  // BufferB, positions 1 to n
  std::string xorText;    // BufferX, positions 1 to n, zeros and control characters included
  // Positions 1-16, 17-32, 33-48 and 49-64 of BufferX, each as "HH," (48 characters a line),
  // whatever n is.
  std::array<std::string, 4> hexLines;
  bool status = true;     // every XOR character at positions 1 to n is printable
  std::string countText;  // "Chars  " and n
};

XorViews MakeViews(const TextBuffer& bufferA, const TextBuffer& bufferB, const TextBuffer& bufferX);

struct CorrectionButtons {
  bool correctA = false;
  bool correctB = false;
  bool correctC = false;
};

// A printable XOR leaves nothing for "Corect Chars A" and "Corect Chars B" to do; "Corect
// Chars C" rebuilds from the XOR field, so once offered it stays offered.
CorrectionButtons ApplyEnablingRules(bool status, CorrectionButtons current);

}  // namespace textxor
