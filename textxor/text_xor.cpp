#include "text_xor.h"

#include <algorithm>

namespace textxor {
namespace {

constexpr std::size_t kShortestText = 3;
constexpr int kSideAttemptLimit = 1000;
constexpr int kPairAttemptLimit = 10000;

// Trimmed, and cut to what the buffers hold: the fields accept no more than 64 characters, and
// a longer text from elsewhere must not run past the buffers.
std::string_view Prepared(std::string_view text) {
  return TrimBlanks(text).substr(0, kMaxChars);
}

// The text repeated cyclically to `length` characters (or cut to it).
std::string RepeatedTo(std::string_view text, std::size_t length) {
  std::string result;
  result.reserve(length);
  while (result.size() < length) result.append(text);
  result.resize(length);
  return result;
}

void Fill(TextBuffer& buffer, std::string_view text) {
  buffer.length = static_cast<std::uint8_t>(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    buffer.chars[i] = static_cast<unsigned char>(text[i]);
  }
}

unsigned char Xor(unsigned char left, unsigned char right) {
  return static_cast<unsigned char>(left ^ right);
}

}  // namespace

bool TextXor::ComputeXor(std::string_view textA, std::string_view textB) {
  const std::string_view a = Prepared(textA);
  const std::string_view b = Prepared(textB);
  if (a.size() < kShortestText || b.size() < kShortestText) return false;

  ClearBuffers();
  const std::size_t n = std::max(a.size(), b.size());
  Fill(BufferA, RepeatedTo(a, n));
  Fill(BufferB, RepeatedTo(b, n));
  BufferX.length = BufferA.length;
  for (std::size_t i = 0; i < n; ++i) BufferX.chars[i] = Xor(BufferA.chars[i], BufferB.chars[i]);
  RefreshViews();
  return true;
}

void TextXor::CorrectCharsA() {
  CorrectSide(BufferA, BufferB);
  RefreshViews();
}

void TextXor::CorrectCharsB() {
  CorrectSide(BufferB, BufferA);
  RefreshViews();
}

// One candidate per unprintable XOR position: the complement of the character, or a random
// printable one when the complement is not printable. A candidate is taken only when both its
// XOR and the other side's character are printable. The first candidate whose XOR is not
// printable uses up the call's attempts: later positions still draw and count a candidate, and
// stay as they are.
void TextXor::CorrectSide(TextBuffer& corrected, const TextBuffer& other) {
  AttemptCount = 0;
  for (std::size_t i = 0; i < BufferX.length; ++i) {
    if (IsPrintable(BufferX.chars[i])) continue;
    auto candidate = static_cast<unsigned char>(255 - corrected.chars[i]);
    while (!IsPrintable(candidate)) candidate = PrintableDraw();
    if (++AttemptCount > kSideAttemptLimit) continue;
    const unsigned char x = Xor(other.chars[i], candidate);
    if (!IsPrintable(x)) {
      AttemptCount = kSideAttemptLimit + 1;
      continue;
    }
    if (IsPrintable(other.chars[i])) {
      corrected.chars[i] = candidate;
      BufferX.chars[i] = x;
    }
  }
}

std::optional<RebuiltTexts> TextXor::CorrectCharsC(std::string_view xorText) {
  const std::string_view t = Prepared(xorText);
  if (t.size() < kShortestText) return std::nullopt;

  ClearBuffers();
  const auto m = static_cast<std::uint8_t>(t.size());
  BufferA.length = BufferB.length = BufferX.length = m;
  // Starting characters for every position; those at unprintable XOR positions stay, drawn
  // once, so they may be 127 to 142.
  for (std::size_t i = 0; i < m; ++i) {
    BufferA.chars[i] = PrintableDraw();
    BufferB.chars[i] = PrintableDraw();
    BufferX.chars[i] = static_cast<unsigned char>(t[i]);
  }
  AttemptCount = 0;
  for (std::size_t i = 0; i < m; ++i) {
    const auto x = static_cast<unsigned char>(t[i]);
    if (!IsPrintable(x)) continue;
    AttemptCount = 0;
    unsigned char a = 0;
    unsigned char b = 0;
    if (SearchPair(x, a, b)) {
      BufferA.chars[i] = a;
      BufferB.chars[i] = b;
    }
  }
  RefreshViews();
  return RebuiltTexts{views_.expandedA, views_.expandedB, AttemptCount};
}

// The pair search for one printable XOR character x. Each try counts once and draws two
// printable characters, a and then b (each drawn again while above 126). It first offers
// (x XOR b, b) and then (a, x XOR a); both pairs combine to x, so the search ends at the first
// offer whose computed character is printable too. After 10000 tries it gives up. Since about
// two of three random printable characters fit any printable x, a try rarely fails.
bool TextXor::SearchPair(unsigned char x, unsigned char& a, unsigned char& b) {
  while (AttemptCount < kPairAttemptLimit) {
    ++AttemptCount;
    const unsigned char drawnA = RedrawnPrintable();
    const unsigned char drawnB = RedrawnPrintable();
    if (IsPrintable(Xor(x, drawnB))) {
      a = Xor(x, drawnB);
      b = drawnB;
      return true;
    }
    if (IsPrintable(Xor(x, drawnA))) {
      a = drawnA;
      b = Xor(x, drawnA);
      return true;
    }
  }
  return false;
}

std::string TextXor::GenerateText() {
  const std::uint32_t length = 16 + random.RandomBelow(41);
  std::string text;
  text.reserve(length);
  for (std::uint32_t i = 0; i < length; ++i) text.push_back(static_cast<char>(RedrawnPrintable()));
  return text;
}

void TextXor::RefreshViews() {
  views_ = MakeViews(BufferA, BufferB, BufferX);
}

void TextXor::ClearBuffers() {
  BufferA.clear();
  BufferB.clear();
  BufferX.clear();
}

unsigned char TextXor::PrintableDraw() {
  return static_cast<unsigned char>(32 + random.RandomBelow(111));
}

unsigned char TextXor::RedrawnPrintable() {
  unsigned char ch = PrintableDraw();
  while (!IsPrintable(ch)) ch = PrintableDraw();
  return ch;
}

}  // namespace textxor
