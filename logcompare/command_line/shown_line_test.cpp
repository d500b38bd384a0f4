#include "shown_line.h"

#include <gtest/gtest.h>

#include <string>

namespace logcompare {
namespace {

TEST(LogcompareShownLine, ShowsLinesAsThePagesDoWithControlsEscaped) {
  const struct {
    std::string line;
    std::string shown;
  } cases[] = {
      {"TEXT plain", "TEXT plain"},
      {"", ""},
      // Windows-1251, as the summary lines are: converted to UTF-8.
      {"\xD1\xFA\xE2\xEF\xE0\xE4\xE5\xED\xE8\xFF/Concurrence  2",
       "\xD0\xA1\xD1\x8A\xD0\xB2\xD0\xBF\xD0\xB0\xD0\xB4\xD0\xB5\xD0\xBD\xD0\xB8\xD1\x8F/Concurrence  2"},
      // UTF-8 stays as it is.
      {"TEXT \xD0\xBB\xD0\xBE\xD0\xB3 \xE2\x82\xAC", "TEXT \xD0\xBB\xD0\xBE\xD0\xB3 \xE2\x82\xAC"},
      // Controls in either kind of line: escape sequences, a forged line, a C1 introducer.
      {"a\x1b]0;title\x07z\tq\x7F", "a\\x1B]0;title\\x07z\\x09q\\x7F"},
      {"\xD0\xBB\x1b[2J\xC2\x9B" "1m", "\xD0\xBB\\x1B[2J\\xC2\\x9B1m"},
      {std::string("\xEB\0\x98", 3), "\xD0\xBB\\x00\\x98"},
      {"ok\rforged", "ok\\x0Dforged"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShownLine(c.line), c.shown) << c.line;
}

}  // namespace
}  // namespace logcompare
