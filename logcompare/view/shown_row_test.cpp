/*
 * Checks the text a row shows, by cells, by bytes and across rows. The cases mix UTF-8 and code
 * page rows, because the encoding is settled row by row and the same bytes can show differently in
 * another row.
 */
#include "shown_row.h"

#include <gtest/gtest.h>

#include <string>

namespace logcompare {
namespace {

TEST(LogcompareShownRow, SlicesOfCellsShowTabsAndControlsAsBlanks) {
  const struct {
    const char* name;
    std::string row;
    CodePage page;
    std::size_t first, last;
    const char16_t* shown;
  } cases[] = {
      {"a tab fills the cells to its stop", "a\tb", CodePage::Windows1251, 0, 10, u"a       b"},
      {"a slice may start inside a tab", "a\tb", CodePage::Windows1251, 6, 9, u"  b"},
      {"a control character is one blank", "a\x01" "b", CodePage::Windows1251, 0, 3, u"a b"},
      {"UTF-8, a character a cell", "\xD0\x96\xE2\x82\xAC" "x", CodePage::Windows1252, 1, 3,
       u"\u20ACx"},
      {"a single-byte row in the page chosen", "\x80\xC4", CodePage::Windows1252, 0, 2,
       u"\u20AC\u00C4"},
      {"past the row's end there is nothing", "ab", CodePage::Windows1251, 1, 40, u"b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShownRow(c.row, c.page).slice(c.first, c.last), QString::fromUtf16(c.shown))
        << c.name;
  }
}

// A row is shown by all its bytes: a part that would read as UTF-8 on its own is still shown
// in the code page when the row as a whole is not UTF-8.
TEST(LogcompareShownRow, TextOfAPartIsShownAsItsWholeRow) {
  // The first two bytes alone are one UTF-8 character, U+0416, but 0xFF never occurs in UTF-8. The
  // row is therefore shown in Windows-1251, and the same two bytes become two characters.
  const std::string row = "\xD0\x96\xFF";
  EXPECT_EQ(ShownRow(row, CodePage::Windows1251).text(0, 2), QString::fromUtf16(u"\u0420\u2013"));
  EXPECT_EQ(ShownText("\xD0\x96", CodePage::Windows1251), QString::fromUtf16(u"\u0416"));
}

TEST(LogcompareShownRow, TextBetweenPositionsJoinsRowsByLineFeeds) {
  // The CR LF and the LF both end a row, and neither is part of its bytes. Row 0 is shown in
  // Windows-1251 and row 1 as UTF-8, so a text across them is decoded in two ways. Columns are
  // byte indexes: {1, 3} lies after the two bytes of U+00FC and the c. Row 2 is empty and adds
  // just its line feed.
  const LineStore rows = LineStore::FromBytes("ab\xC6\r\n\xC3\xBC" "cd\n\nxyz");
  const struct {
    TextPosition from, to;
    const char16_t* shown;
  } cases[] = {
      {{0, 1}, {0, 3}, u"b\u0416"},
      {{0, 2}, {1, 3}, u"\u0416\n\u00FCc"},
      {{1, 3}, {3, 1}, u"d\n\nx"},
      {{2, 0}, {2, 0}, u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShownBetween(rows, c.from, c.to, CodePage::Windows1251), QString::fromUtf16(c.shown))
        << c.from.row << ":" << c.from.column << " to " << c.to.row << ":" << c.to.column;
  }
}

}  // namespace
}  // namespace logcompare
