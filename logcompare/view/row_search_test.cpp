/*
 * Checks which match RowSearch finds from a given place, whether it passed an end of the rows on
 * the way, and how encoding, code page and case decide what matches. SearchAll builds the pattern,
 * drives Step to its end and flattens the outcome into a Found, so that one table entry states a
 * whole result. The last test calls Step itself, to see how the work divides into slices on a long
 * page.
 */
#include "row_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace logcompare {
namespace {

struct Found {
  bool found;
  std::size_t row;
  std::size_t column;
  std::size_t length;
  bool wrapped;
  bool operator==(const Found&) const = default;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it must stay in the namespace of
// Found. A failed comparison then prints the place and length instead of raw bytes.
void PrintTo(const Found& f, std::ostream* out) {
  *out << (f.found ? "found at " : "not found, ") << f.row << ':' << f.column << " length "
       << f.length << (f.wrapped ? " wrapped" : "");
}

Found SearchAll(const LineStore& rows, const QString& text, RowPlace from, bool forward,
                bool caseSensitive = true, CodePage page = CodePage::Windows1251) {
  RowSearch search(rows, SearchPattern::Make(text, page, caseSensitive), from, forward);
  // Slices of 3 looks are shorter than a full round of the small tables, so a search that goes far
  // has to carry its state from one call to the next.
  while (search.Step(3) == RowSearch::Status::Searching) {
  }
  // A search can have wrapped before it fails, so a miss is reported with fixed values and the
  // tables need not say how far it went.
  if (search.status() == RowSearch::Status::NotFound) return {false, 0, 0, 0, false};
  return {true, search.match().row, search.match().column, search.matchLength(), search.wrapped()};
}

TEST(LogcompareRowSearch, FindsTheNextAndThePreviousMatchAroundTheStart) {
  // TEXT starts at 0:4, 2:0 and 2:7. Row 2 is 11 bytes long, so a start at {2, 11} has no match
  // left in its row and goes on through row 3 to the top.
  const LineStore rows = LineStore::FromBytes("abc TEXT\nnone\nTEXT x TEXT\nlast");
  const struct {
    const char* name;
    QString text;
    RowPlace from;
    bool forward;
    Found expected;
  } cases[] = {
      {"next in the row", "TEXT", {0, 0}, true, {true, 0, 4, 4, false}},
      {"next after the start", "TEXT", {0, 5}, true, {true, 2, 0, 4, false}},
      {"next in the same row after a match", "TEXT", {2, 4}, true, {true, 2, 7, 4, false}},
      {"past the end, from the top", "TEXT", {2, 11}, true, {true, 0, 4, 4, true}},
      {"previous in the row", "TEXT", {2, 7}, false, {true, 2, 0, 4, false}},
      {"previous in an earlier row", "TEXT", {2, 0}, false, {true, 0, 4, 4, false}},
      {"before the top, from the bottom", "TEXT", {0, 4}, false, {true, 2, 7, 4, true}},
      {"the only match, found again", "last", {3, 4}, true, {true, 3, 0, 4, true}},
      {"the only match, backward", "none", {1, 0}, false, {true, 1, 0, 4, true}},
      {"no match", "TEXTS", {0, 0}, true, {false, 0, 0, 0, false}},
      {"no match, backward", "zz", {3, 2}, false, {false, 0, 0, 0, false}},
      {"nothing to find", "", {0, 0}, true, {false, 0, 0, 0, false}},
      {"a start past the end of the rows", "abc", {99, 99}, true, {true, 0, 0, 3, true}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SearchAll(rows, c.text, c.from, c.forward), c.expected) << c.name;
  }
}

// Rows show as UTF-8 or in the code page; the text is found as each row shows it.
TEST(LogcompareRowSearch, FindsTheTextAsEachRowShowsIt) {
  // "Жар" in Windows-1251, then in UTF-8; "Ärger" in Windows-1252.
  const LineStore rows = LineStore::FromBytes(
      "x \xC6\xE0\xF0\n"
      "y \xD0\x96\xD0\xB0\xD1\x80\n"
      "z \xC4rger\n");
  // The word takes 3 bytes in row 0 and 6 in row 1, so the expected length tells which form
  // matched. A start at {0, 3} lies just past the beginning of row 0's match and leaves that one
  // for the end of the round.
  const QString zhar = QString::fromUtf16(u"\u0416\u0430\u0440");
  const QString lowerZhar = QString::fromUtf16(u"\u0436\u0430\u0440");
  const QString aerger = QString::fromUtf16(u"\u00C4rger");
  // A small first letter with capitals after it differs from the row in every letter, so a match
  // needs the folding of ASCII and of the code page's other letters alike.
  const QString lowerAerger = QString::fromUtf16(u"\u00E4RGER");
  const struct {
    const char* name;
    QString text;
    bool caseSensitive;
    CodePage page;
    RowPlace from;
    Found expected;
  } cases[] = {
      {"Windows-1251 row", zhar, true, CodePage::Windows1251, {0, 0}, {true, 0, 2, 3, false}},
      {"UTF-8 row", zhar, true, CodePage::Windows1251, {0, 3}, {true, 1, 2, 6, false}},
      {"case in a Windows-1251 row", lowerZhar, false, CodePage::Windows1251, {0, 0},
       {true, 0, 2, 3, false}},
      {"case matters when asked", lowerZhar, true, CodePage::Windows1251, {0, 0},
       {false, 0, 0, 0, false}},
      // Beyond ASCII, letters in UTF-8 rows match as typed: the next match is row 0 again.
      {"UTF-8 rows match letters beyond ASCII as typed", lowerZhar, false, CodePage::Windows1251,
       {0, 3}, {true, 0, 2, 3, true}},
      {"Windows-1252 row", aerger, true, CodePage::Windows1252, {0, 0}, {true, 2, 2, 5, false}},
      {"case in a Windows-1252 row", lowerAerger, false, CodePage::Windows1252, {0, 0},
       {true, 2, 2, 5, false}},
      {"the same bytes do not show the text in Windows-1251", aerger, true,
       CodePage::Windows1251, {0, 0}, {false, 0, 0, 0, false}},
      {"ASCII without case", "RGER", false, CodePage::Windows1251, {0, 0}, {true, 2, 3, 4, false}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SearchAll(rows, c.text, c.from, true, c.caseSensitive, c.page), c.expected)
        << c.name;
  }
}

// A page of ten million rows is searched in slices; the match at its far end is found, and a
// search that is not stepped on does nothing more.
TEST(LogcompareRowSearch, ALongPageIsSearchedSliceBySlice) {
  constexpr std::size_t kRows = 10'000'000;
  std::string bytes;
  bytes.reserve(kRows * 2 + 16);
  for (std::size_t i = 0; i + 1 < kRows; ++i) bytes += "x\n";
  // The last row has no line feed after it, so the match lies in row kRows - 1, as far from the
  // start as it can be.
  bytes += "needle";
  const LineStore rows = LineStore::FromBytes(std::move(bytes));
  RowSearch search(rows, SearchPattern::Make("needle", CodePage::Windows1251, true), {0, 0}, true);
  std::size_t slices = 0;
  while (search.Step(1'000'000) == RowSearch::Status::Searching) ++slices;
  // Nine slices of a million rows end still searching. The tenth finds the match on its last row
  // and ends the loop without being counted.
  EXPECT_EQ(slices, 9u);
  EXPECT_EQ(search.match().row, kRows - 1);
  EXPECT_FALSE(search.wrapped());
  // Going backward from row 5, the search passes the top after six looks and goes on from the
  // bottom. The budget of 1000 runs out long before the round is complete, so the status stays
  // Searching.
  RowSearch missing(rows, SearchPattern::Make("hay", CodePage::Windows1251, true), {5, 0}, false);
  EXPECT_EQ(missing.Step(1000), RowSearch::Status::Searching);
  EXPECT_EQ(missing.rowsSearched(), 1000u);
}

}  // namespace
}  // namespace logcompare
