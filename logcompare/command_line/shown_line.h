#pragma once
// A line of a log as a UTF-8 terminal shows it, as the log pages show it: UTF-8 rows as they
// are, other rows in the kit's single-byte mapping, and control characters (C0, DEL and, in
// UTF-8 rows, C1) as \xHH, so that no log can steer the terminal or forge a line on it.

#include <string>
#include <string_view>

namespace logcompare {

void AppendShownLine(std::string& out, std::string_view line);
std::string ShownLine(std::string_view line);

}  // namespace logcompare
