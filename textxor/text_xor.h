#pragma once
// The logic of the XOR tool: two texts combined character by character with exclusive-or, the
// shorter one repeated to the length of the longer; random correction of the characters that
// make the XOR unprintable; random printable texts. No window is involved: the form passes the
// field texts in and writes the view values back.

#include <optional>
#include <string>
#include <string_view>

#include "random_below.h"
#include "text_buffer.h"
#include "xor_views.h"

namespace textxor {

// What "Corect Chars C" hands back to the form besides the views.
struct RebuiltTexts {
  std::string textA;  // new contents of the Text A field
  std::string textB;  // new contents of the Text B field
  int attemptCount = 0;
};

class TextXor {
 public:
  // Fills the three buffers from the two texts and refreshes the views. Returns false, and
  // changes nothing, when either text has fewer than 3 characters after trimming.
  bool ComputeXor(std::string_view textA, std::string_view textB);

  // Tries a random replacement for the A (or B) character at every unprintable XOR position.
  // The first candidate that still gives an unprintable XOR ends the corrections of the call.
  void CorrectCharsA();
  void CorrectCharsB();

  // Rebuilds the buffers for the given XOR text: each printable XOR character gets a random
  // printable pair of A and B characters whose XOR it is. Nothing happens, and nothing is
  // returned, when the trimmed text has fewer than 3 characters.
  std::optional<RebuiltTexts> CorrectCharsC(std::string_view xorText);

  // A random printable text of 16 to 56 characters.
  std::string GenerateText();

  const XorViews& views() const { return views_; }

  TextBuffer BufferA;
  TextBuffer BufferB;
  TextBuffer BufferX;
  int AttemptCount = 0;
  // The tool's only source of chance. It is never seeded, so each run draws the same values.
  common::RandomSource random;

 private:
  void RefreshViews();
  void ClearBuffers();
  // One draw from 32 to 142; the callers decide whether values above 126 are drawn again.
  unsigned char PrintableDraw();
  unsigned char RedrawnPrintable();
  void CorrectSide(TextBuffer& corrected, const TextBuffer& other);
  bool SearchPair(unsigned char x, unsigned char& a, unsigned char& b);

  XorViews views_ = MakeViews(BufferA, BufferB, BufferX);
};

}  // namespace textxor
