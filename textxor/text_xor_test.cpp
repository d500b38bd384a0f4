/*
 * Exercises the XOR logic without a window, comparing buffers and views after calls to TextXor.
 * The tests build their own TextXor objects because the random source is unseeded: the expected
 * bytes depend on how many draws the object has already made. Adding, removing or reordering a
 * draw in the logic therefore shifts the exact sequences below. Buffers are compared as integers,
 * so a failure prints codes instead of control characters.
 */
#include "text_xor.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace textxor {
namespace {

// Stops at the buffer's length, so the zero padding behind the text takes no part in a comparison.
std::vector<int> Codes(const TextBuffer& buffer) {
  return {buffer.chars.begin(), buffer.chars.begin() + buffer.length};
}

std::vector<int> Codes(std::string_view text) {
  std::vector<int> codes;
  // The cast keeps bytes above 127 positive: E9 becomes 233, as in the unsigned buffers, not -23.
  for (char ch : text) codes.push_back(static_cast<unsigned char>(ch));
  return codes;
}

// An empty text passes too, so the tests check sizes as well.
bool AllPrintable(std::string_view text) {
  for (char ch : text) {
    if (!IsPrintable(static_cast<unsigned char>(ch))) return false;
  }
  return true;
}

TEST(ComputeXor, RepeatsTheShorterTextAndFillsEveryView) {
  TextXor logic;
  ASSERT_TRUE(logic.ComputeXor("abcdefgh", "xyz"));
  const XorViews& views = logic.views();
  EXPECT_EQ(views.expandedA, "abcdefgh");
  EXPECT_EQ(views.expandedB, "xyzxyzxy");
  // The fourth character pairs with the restarted shorter text: 64 (d) XOR 78 (x) is 1C.
  EXPECT_EQ(Codes(views.xorText),
            (std::vector<int>{0x19, 0x1B, 0x19, 0x1C, 0x1C, 0x1C, 0x1F, 0x11}));
  EXPECT_EQ(views.hexLines[0], "19,1B,19,1C,1C,1C,1F,11,00,00,00,00,00,00,00,00,");
  EXPECT_EQ(views.hexLines[3], "00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,");
  EXPECT_EQ(views.countText, "Chars  8");
  EXPECT_FALSE(views.status);
  EXPECT_EQ(logic.BufferX.length, 8);
}

TEST(ComputeXor, ExpandsTrimsAndJudgesTheResult) {
  struct Case {
    std::string textA, textB;
    std::string expandedA, expandedB;
    bool status;
  };
  // In the third row the inner blank survives trimming, and 20 XOR 21 is 01, so the status is
  // false. In the fourth, 61, 62 and 63 with 21 give 40, 43 and 42, which are printable.
  const Case cases[] = {
      // Equal lengths are not expanded; equal characters give 0, which is not printable.
      {"abcd", "abzz", "abcd", "abzz", false},
      // The shorter side may be either one, and it is cut after its last full repeat.
      {"pqr", "0123456", "pqrpqrp", "0123456", true},
      // Blanks and control characters go at both ends only.
      {" \t\x01 a b\x1f", "  !!!\n", "a b", "!!!", false},
      {"abc", "!!!", "abc", "!!!", true},
      // Characters above 127 are kept byte for byte.
      {"abc", "\xE0\xE1\xE2", "abc", "\xE0\xE1\xE2", false},
  };
  for (const Case& c : cases) {
    TextXor logic;
    ASSERT_TRUE(logic.ComputeXor(c.textA, c.textB)) << c.textA;
    EXPECT_EQ(logic.views().expandedA, c.expandedA) << c.textA;
    EXPECT_EQ(logic.views().expandedB, c.expandedB) << c.textA;
    EXPECT_EQ(logic.views().status, c.status) << c.textA;
    for (std::size_t i = 0; i < c.expandedA.size(); ++i) {
      // The XOR is computed as int, where a signed E0 is negative; the cast brings 61 XOR E0 back
      // to the byte 81.
      EXPECT_EQ(logic.BufferX.chars[i],
                static_cast<unsigned char>(c.expandedA[i] ^ c.expandedB[i]));
    }
  }
}

TEST(ComputeXor, TextsShorterThanThreeCharactersChangeNothing) {
  // The length is judged after trimming: " ab " has four characters but counts as two.
  const std::pair<std::string, std::string> tooShort[] = {
      {"ab", "xyz"}, {"xyz", "ab"}, {" ab ", "xyz"}, {"\x01xy\x02", "abcdef"}, {"", ""}};
  TextXor logic;
  // A valid result has to be in place first, or a refused call that cleared the buffers would go
  // unnoticed.
  ASSERT_TRUE(logic.ComputeXor("abcdefgh", "xyz"));
  const XorViews before = logic.views();
  for (const auto& [textA, textB] : tooShort) {
    EXPECT_FALSE(logic.ComputeXor(textA, textB)) << textA << "/" << textB;
    EXPECT_EQ(logic.views().expandedA, before.expandedA);
    EXPECT_EQ(logic.views().hexLines, before.hexLines);
    EXPECT_EQ(logic.BufferA.length, 8);
  }
}

TEST(ComputeXor, TextsLongerThanTheBuffersAreCutToThem) {
  TextXor logic;
  // Reaching 64 characters takes 22 repeats of "xyz", 66 characters, of which the last two are
  // cut.
  ASSERT_TRUE(logic.ComputeXor(std::string(100, 'a'), "xyz"));
  EXPECT_EQ(logic.BufferA.length, kMaxChars);
  EXPECT_EQ(logic.views().expandedB.size(), kMaxChars);
  EXPECT_EQ(logic.views().countText, "Chars  64");
}

TEST(GenerateText, FollowsTheDrawSequenceFromStart) {
  TextXor logic;
  // The first draw sets the length, here 16 + 0, and the characters start with the second. The
  // same draws appear in the correction example below, where the first one gives the character 20
  // instead.
  EXPECT_EQ(Codes(logic.GenerateText()),
            (std::vector<int>{0x23, 0x36, 0x3E, 0x6A, 0x43, 0x31, 0x49, 0x4F, 0x29, 0x54, 0x27,
                              0x7D, 0x26, 0x40, 0x48, 0x75}));
  const std::string second = logic.GenerateText();
  const std::string third = logic.GenerateText();
  // These lengths are draws as well, so they also reveal a changed number of draws in the texts
  // before them.
  EXPECT_EQ(second.size(), 29u);
  EXPECT_EQ(third.size(), 43u);
  EXPECT_TRUE(AllPrintable(second));
  EXPECT_TRUE(AllPrintable(third));
}

TEST(GenerateText, AlwaysPrintableWithinItsLengths) {
  TextXor logic;
  for (int i = 0; i < 500; ++i) {
    const std::string text = logic.GenerateText();
    ASSERT_GE(text.size(), 16u);
    // The length is 16 plus a draw below 41, hence 56 at most.
    ASSERT_LE(text.size(), 56u);
    ASSERT_TRUE(AllPrintable(text)) << text;
  }
}

// "abcdefgh" against "xyz" with no draw since start: the first call corrects positions 1 to
// 4, fails at 5 (candidate 6A gives 13 with 79) and still draws for 6 to 8; the second call
// corrects 5 to 8.
TEST(CorrectCharsA, WorkedExampleFromStart) {
  TextXor logic;
  ASSERT_TRUE(logic.ComputeXor("abcdefgh", "xyz"));

  logic.CorrectCharsA();
  EXPECT_EQ(Codes(logic.BufferA),
            (std::vector<int>{0x20, 0x23, 0x36, 0x3E, 0x65, 0x66, 0x67, 0x68}));
  EXPECT_EQ(Codes(logic.BufferX),
            (std::vector<int>{0x58, 0x5A, 0x4C, 0x46, 0x1C, 0x1C, 0x1F, 0x11}));
  EXPECT_EQ(logic.views().expandedB, "xyzxyzxy");
  EXPECT_FALSE(logic.views().status);
  // The failure at position 5 sets the count to 1001, and positions 6 to 8 add one each.
  EXPECT_EQ(logic.AttemptCount, 1004);

  logic.CorrectCharsA();
  // Positions 6 to 8 used up 43, 31 and 49 in the first call, so position 5 now gets 4F, and 4F
  // XOR 79 is 36.
  EXPECT_EQ(Codes(logic.BufferA),
            (std::vector<int>{0x20, 0x23, 0x36, 0x3E, 0x4F, 0x29, 0x54, 0x27}));
  EXPECT_EQ(Codes(logic.BufferX),
            (std::vector<int>{0x58, 0x5A, 0x4C, 0x46, 0x36, 0x53, 0x2C, 0x5E}));
  EXPECT_EQ(logic.views().hexLines[0], "58,5A,4C,46,36,53,2C,5E,00,00,00,00,00,00,00,00,");
  EXPECT_TRUE(logic.views().status);
  // The count restarts with the call, and the four positions still unprintable took one candidate
  // each.
  EXPECT_EQ(logic.AttemptCount, 4);
}

// The same correction with the roles exchanged gives the mirrored buffers.
TEST(CorrectCharsB, MirrorsCorrectCharsA) {
  TextXor logic;
  ASSERT_TRUE(logic.ComputeXor("xyz", "abcdefgh"));
  logic.CorrectCharsB();
  // A new object draws from the start again, and XOR is symmetric, so the codes equal those of the
  // A example.
  EXPECT_EQ(Codes(logic.BufferB),
            (std::vector<int>{0x20, 0x23, 0x36, 0x3E, 0x65, 0x66, 0x67, 0x68}));
  EXPECT_EQ(logic.views().expandedA, "xyzxyzxy");
  EXPECT_EQ(logic.AttemptCount, 1004);
  logic.CorrectCharsB();
  EXPECT_EQ(Codes(logic.BufferX),
            (std::vector<int>{0x58, 0x5A, 0x4C, 0x46, 0x36, 0x53, 0x2C, 0x5E}));
  EXPECT_TRUE(logic.views().status);
}

// Against a B character of 127 or more no A character gives a printable XOR that may be kept:
// above 127 every XOR is unprintable, and 127 itself is not printable.
TEST(CorrectCharsA, NeverChangesPositionsWhereBIsNotPrintableAbove126) {
  for (const char* textB : {"\x7F\x7F\x7F", "\x80\xC0\xFF"}) {
    TextXor logic;
    ASSERT_TRUE(logic.ComputeXor("abc", textB));
    // Repeated calls bring different candidates. A 20 against 7F gives 5F, a printable XOR, and
    // must still be refused because of the 7F on the B side.
    for (int call = 0; call < 20; ++call) logic.CorrectCharsA();
    EXPECT_EQ(logic.views().expandedA, "abc") << Codes(textB)[0];
    EXPECT_FALSE(logic.views().status);
  }
}

TEST(CorrectCharsA, ChangesOnlyTheBuffersSoComputeBringsTheOldXorBack) {
  TextXor logic;
  ASSERT_TRUE(logic.ComputeXor("abcdefgh", "xyz"));
  // A copy, because views() returns a reference to the member that later calls overwrite; a
  // reference would be compared with itself.
  const XorViews original = logic.views();
  logic.CorrectCharsA();
  logic.CorrectCharsA();
  // Without a real correction here, the comparison after the next computation would prove nothing.
  ASSERT_TRUE(logic.views().status);
  ASSERT_TRUE(logic.ComputeXor("abcdefgh", "xyz"));
  EXPECT_EQ(logic.views().xorText, original.xorText);
  EXPECT_FALSE(logic.views().status);
}

TEST(CorrectCharsC, RebuildsPrintablePairsForEveryPrintableXorCharacter) {
  const std::string typed = "Hello, XOR";
  TextXor logic;
  const auto rebuilt = logic.CorrectCharsC("  " + typed + " \t");
  ASSERT_TRUE(rebuilt.has_value());
  EXPECT_EQ(rebuilt->textA.size(), typed.size());
  EXPECT_EQ(rebuilt->textB.size(), typed.size());
  EXPECT_EQ(rebuilt->textA, logic.views().expandedA);
  EXPECT_EQ(rebuilt->textB, logic.views().expandedB);
  EXPECT_EQ(logic.views().xorText, typed);
  EXPECT_TRUE(AllPrintable(rebuilt->textA));
  EXPECT_TRUE(AllPrintable(rebuilt->textB));
  for (std::size_t i = 0; i < typed.size(); ++i) {
    // Both characters are below 127, so their XOR as int equals the typed character without a
    // cast.
    EXPECT_EQ(rebuilt->textA[i] ^ rebuilt->textB[i], typed[i]) << i;
  }
  // The count restarts at each printable XOR character, so this is the number of tries for the
  // last one, not a total.
  EXPECT_GE(rebuilt->attemptCount, 1);
  EXPECT_EQ(rebuilt->attemptCount, logic.AttemptCount);
  EXPECT_TRUE(logic.views().status);
  EXPECT_EQ(logic.views().countText, "Chars  10");
}

TEST(CorrectCharsC, LeavesUnprintableXorCharactersWithTheirFirstDraws) {
  // The literal is split because c and d are hexadecimal digits and would otherwise be read as
  // part of the escapes before them.
  const std::string typed =
      "ab\x01"
      "c\xE9"
      "d";
  TextXor logic;
  const auto rebuilt = logic.CorrectCharsC(typed);
  ASSERT_TRUE(rebuilt.has_value());
  EXPECT_EQ(logic.views().xorText, typed);
  EXPECT_FALSE(logic.views().status);
  for (std::size_t i : {2u, 4u}) {
    // One unredrawn printable draw each: 32 to 142, and no longer tied to the XOR character.
    EXPECT_GE(logic.BufferA.chars[i], 32);
    EXPECT_LE(logic.BufferA.chars[i], 142);
    EXPECT_GE(logic.BufferB.chars[i], 32);
    EXPECT_LE(logic.BufferB.chars[i], 142);
  }
  // The printable positions around the two skipped ones must still get matching pairs.
  for (std::size_t i : {0u, 1u, 3u, 5u}) {
    EXPECT_EQ(logic.BufferA.chars[i] ^ logic.BufferB.chars[i],
              static_cast<unsigned char>(typed[i]));
  }
}

TEST(CorrectCharsC, ShortTextsChangeNothingAndUnprintableOnesCountNoAttempts) {
  TextXor logic;
  ASSERT_TRUE(logic.ComputeXor("abcdefgh", "xyz"));
  for (const char* tooShort : {"", "ab", "  ab\x01 "}) {
    EXPECT_FALSE(logic.CorrectCharsC(tooShort).has_value()) << tooShort;
    EXPECT_EQ(logic.views().expandedB, "xyzxyzxy");
  }
  // Trimming removes none of these codes, so the text is long enough and the buffers are rebuilt;
  // with no printable character no pair search runs, and the count stays 0.
  const auto rebuilt = logic.CorrectCharsC("\x80\x81\x7F");
  ASSERT_TRUE(rebuilt.has_value());
  EXPECT_EQ(rebuilt->attemptCount, 0);
  EXPECT_FALSE(logic.views().status);
}

}  // namespace
}  // namespace textxor
