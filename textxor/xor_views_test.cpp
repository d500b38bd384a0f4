/*
 * Checks the views and the button rules on buffers filled by hand, with no window. One buffer
 * plays all three roles in MakeViews, since the checks look at the XOR's views and at the count.
 */
#include "xor_views.h"

#include <gtest/gtest.h>

namespace textxor {
namespace {

TextBuffer BufferOf(std::string_view text) {
  TextBuffer buffer;
  // Texts may have up to kMaxChars characters; the length is stored in eight bits.
  buffer.length = static_cast<std::uint8_t>(text.size());
  for (std::size_t i = 0; i < text.size(); ++i)
    buffer.chars[i] = static_cast<unsigned char>(text[i]);
  return buffer;
}

TEST(XorViews, HexLinesCoverAllSixtyFourPositionsInUppercase) {
  TextBuffer x;
  x.length = kMaxChars;
  // Gives 64 different bytes from 03 to FF, so a swapped or repeated position shows. The last line
  // starts at i = 48 with 195, which is C3.
  for (std::size_t i = 0; i < kMaxChars; ++i) x.chars[i] = static_cast<unsigned char>(i * 4 + 3);
  const XorViews views = MakeViews(x, x, x);
  EXPECT_EQ(views.hexLines[0], "03,07,0B,0F,13,17,1B,1F,23,27,2B,2F,33,37,3B,3F,");
  EXPECT_EQ(views.hexLines[3], "C3,C7,CB,CF,D3,D7,DB,DF,E3,E7,EB,EF,F3,F7,FB,FF,");
  for (const std::string& line : views.hexLines) EXPECT_EQ(line.size(), 48u);
  EXPECT_EQ(views.countText, "Chars  64");
}

TEST(XorViews, StatusIsTrueOnlyWhenEveryXorCharacterIsPrintable) {
  struct Case {
    std::string_view xorText;
    bool status;
  };
  // The rows sit on both sides of the printable range: blank and '~' pass, 1F and 7F fail. The
  // explicit length 3 keeps the zero inside the text.
  const Case cases[] = {
      {"", true},        {" ~A", true},     {std::string_view("a\0b", 3), false},
      {"ab\x1F", false}, {"ab\x7F", false}, {"ab\x80", false},
      {"ab\xFF", false},
  };
  for (const Case& c : cases) {
    const TextBuffer x = BufferOf(c.xorText);
    EXPECT_EQ(MakeViews(x, x, x).status, c.status) << c.xorText;
  }
}

TEST(XorViews, OnlyAPrintableXorDisablesCorrectionAndNeverCorrectC) {
  struct Case {
    bool status;
    CorrectionButtons before;
    CorrectionButtons after;
  };
  // The last two rows differ only in C's earlier state, which a printable XOR passes through
  // unchanged.
  const Case cases[] = {
      {false, {false, false, false}, {true, true, true}},
      {true, {true, true, true}, {false, false, true}},
      {true, {false, false, false}, {false, false, false}},
  };
  for (const Case& c : cases) {
    const CorrectionButtons result = ApplyEnablingRules(c.status, c.before);
    EXPECT_EQ(result.correctA, c.after.correctA);
    EXPECT_EQ(result.correctB, c.after.correctB);
    EXPECT_EQ(result.correctC, c.after.correctC);
  }
}

}  // namespace
}  // namespace textxor
