#include "line_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace logcompare {
namespace {

TEST(LogcompareLineEncoding, OnlyStrictUtf8WithHighBytesIsShownAsUtf8) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", false},
      {"plain ASCII", false},
      {"TEXT \xC3\xBC" "1", true},                 // ü
      {"\xD0\x96\xD0\xB0", true},                  // Cyrillic in UTF-8
      {"\xE2\x82\xAC \xF0\x9F\x98\x80", true},     // euro sign, an emoji
      {"\xC6\xE0\xE1\xE0", false},                 // Windows-1251 Cyrillic
      {"TEXT \xFC" "1", false},                    // a lone lead byte
      {"\xC3", false},                             // cut short
      {"\xC0\xAF", false},                         // overlong
      {"\xE0\x80\xAF", false},                     // overlong
      {"\xED\xA0\x80", false},                     // a surrogate
      {"\xF4\x90\x80\x80", false},                 // above U+10FFFF
      {"\xE2\x82", false},                         // cut short
      {"\xBC", false},                             // a lone continuation
  };
  for (const auto& [row, utf8] : cases) EXPECT_EQ(IsUtf8Row(row), utf8) << row;
}

TEST(LogcompareLineEncoding, CharactersOfAUtf8RowSpanTheirBytes) {
  const std::string row = "a\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80z";  // a ü € 😀 z
  const std::vector<std::size_t> starts = {0, 1, 3, 6, 10};
  for (std::size_t k = 0; k + 1 < starts.size(); ++k) {
    EXPECT_EQ(CharacterLength(row, starts[k], true), starts[k + 1] - starts[k]);
    for (std::size_t b = starts[k]; b < starts[k + 1]; ++b) {
      EXPECT_EQ(CharacterStart(row, b, true), starts[k]) << b;
    }
  }
  EXPECT_EQ(CharacterStart(row, row.size(), true), row.size());
  EXPECT_EQ(CharacterLength(row, 1, false), 1u);  // one byte each as Windows-1251
  EXPECT_EQ(CharacterStart(row, 2, false), 2u);
}

}  // namespace
}  // namespace logcompare
