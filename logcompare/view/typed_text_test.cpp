/*
 * Checks which bytes typed text becomes, and which character is named when it cannot be stored.
 * Both tests are tables of cases that differ in the text and the code page. The first passes a
 * selection in a small store to BytesForTypedText and expects either exact bytes or a refusal; the
 * second calls CharacterToName on text alone.
 */
#include "typed_text.h"

#include <gtest/gtest.h>

#include <string>

namespace logcompare {
namespace {

// The encoding follows what remains around the selection, not what is replaced. Across "ab" and a
// row starting with C3 BC, the selection from {0, 1} to {1, 2} leaves "a" and "cd", plain ASCII,
// so the page's byte E6 is used. In the last case E6 and C3 BC remain; joined around x they no
// longer read as UTF-8, so the letter C3 BC would be shown as two characters, and the text is
// refused.
TEST(LogcompareTypedText, EachLineKeepsItsEncodingAndIsShownAsTyped) {
  // Holds no value, which is how BytesForTypedText reports a refusal.
  const std::optional<std::string> refused;
  const struct {
    const char* name;
    std::string text;
    TextPosition from, to;
    const char16_t* typed;
    CodePage page;
    // One encoding serves the whole typed text: in the case with U+00FC and U+0436 on two rows,
    // the page lacks the first, so both are stored as UTF-8.
    std::optional<std::string> bytes;
  } cases[] = {
      {"ASCII into an ASCII line stays ASCII", "ab", {0, 1}, {0, 1}, u"x",
       CodePage::Windows1251, "x"},
      {"an ASCII line takes the page where it can", "ab", {0, 1}, {0, 1}, u"\u0436",
       CodePage::Windows1251, "\xE6"},
      {"and UTF-8 where it cannot", "TEXT ", {0, 5}, {0, 5}, u"\u00FC", CodePage::Windows1251,
       "\xC3\xBC"},
      {"the page chosen decides", "TEXT ", {0, 5}, {0, 5}, u"\u00FC", CodePage::Windows1252,
       "\xFC"},
      {"a line in the page takes the page", "\xC4rger", {0, 5}, {0, 5}, u"\u00E9",
       CodePage::Windows1252, "\xE9"},
      {"a line in the page refuses what the page lacks", "\xE6", {0, 1}, {0, 1}, u"\u00FC",
       CodePage::Windows1251, refused},
      {"a UTF-8 line takes UTF-8, even where the page has the byte", "\xC3\xBC", {0, 2}, {0, 2},
       u"\u0436", CodePage::Windows1251, "\xD0\xB6"},
      // D0 B0 would read as one UTF-8 letter in place of the two shown before.
      {"bytes that would turn the line into UTF-8 are refused", "\xD0", {0, 1}, {0, 1},
       u"\u00B0", CodePage::Windows1251, refused},
      {"no character in the page: the euro in Latin-1", "a", {0, 1}, {0, 1}, u"\u20AC",
       CodePage::Latin1, "\xE2\x82\xAC"},
      {"line breaks of every kind are kept as typed", "\xE6\xE6", {0, 1}, {0, 1},
       u"a\r\nb\rc\nd", CodePage::Windows1251, "a\r\nb\rc\nd"},
      {"and leave each row in its encoding", "TEXT ", {0, 5}, {0, 5}, u"\u00FC\n\u0436",
       CodePage::Windows1251, "\xC3\xBC\n\xD0\xB6"},
      // D0 96 alone would read as one UTF-8 letter, not as the two of the whole line.
      {"a break that would leave a row reading otherwise is refused", "\xD0\x96\xFF", {0, 2},
       {0, 2}, u"\n", CodePage::Windows1251, refused},
      {"a selection replaced", "abcd", {0, 1}, {0, 3}, u"\u0436", CodePage::Windows1251,
       "\xE6"},
      {"a selection across rows takes the encoding of what is left", "ab\n\xC3\xBC" "cd",
       {0, 1}, {1, 2}, u"\u0436", CodePage::Windows1251, "\xE6"},
      {"across a UTF-8 row and a single-byte one", "\xC3\xBC" "x\n\xE6y", {0, 2}, {1, 1},
       u"\u0436", CodePage::Windows1251, "\xD0\xB6"},
      {"rows of two encodings that would join are refused", "\xE6\n\xC3\xBC", {0, 1}, {1, 0},
       u"x", CodePage::Windows1251, refused},
  };
  for (const auto& c : cases) {
    const LineStore rows = LineStore::FromBytes(c.text);
    // Optionals are compared, so a refusal and an empty string of bytes would not count as equal.
    EXPECT_EQ(BytesForTypedText(rows, c.from, c.to, QString::fromUtf16(c.typed), c.page),
              c.bytes)
        << c.name;
  }
}

// A character the page lacks wins over an earlier one it has: in U+0436 U+00F6 the page has a byte
// for the first, so F6 is named. Only when every character has a byte does the choice fall to the
// first beyond ASCII, as in "ab" with U+0436, and then to the first of all.
TEST(LogcompareTypedText, ARefusedPasteNamesTheCharacterThatCannotBeStored) {
  const struct {
    const char16_t* text;
    CodePage page;
    // Wide enough for a whole code point: 0x1F600 takes two units in the UTF-16 text but is named
    // as one character.
    char32_t named;
  } cases[] = {
      {u"1 \u00F6", CodePage::Windows1251, 0xF6},
      {u"\u0436\u00F6", CodePage::Windows1251, 0xF6},       // not the first beyond ASCII
      {u"a\U0001F600", CodePage::Latin1, 0x1F600},          // beyond the 16-bit range
      {u"ab\u0436", CodePage::Windows1251, 0x436},          // every one has a byte
      {u"xy", CodePage::Windows1251, u'x'},
      {u"", CodePage::Windows1251, 0},
  };
  for (const auto& c : cases) {
    const QString text = QString::fromUtf16(c.text);
    EXPECT_EQ(CharacterToName(text, c.page), c.named) << text.toStdString();
  }
}

}  // namespace
}  // namespace logcompare
