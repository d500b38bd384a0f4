/*
 * Writes a log line as terminal text in one of two ways: a line that IsUtf8Row rejects goes whole
 * to platform::appendTerminalText, any other is copied byte by byte with its control characters
 * escaped.
 */
#include "shown_line.h"

#include "line_encoding.h"
#include "terminal_text.h"

namespace logcompare {
namespace {

void AppendEscape(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

}  // namespace

void AppendShownLine(std::string& out, std::string_view line) {
  if (!IsUtf8Row(line)) {
    platform::appendTerminalText(out, line);
    return;
  }
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    // Past the end this is 0, outside 0x80 to 0x9F, so a final byte is never taken for half of a
    // pair.
    const auto next = static_cast<unsigned char>(i + 1 < line.size() ? line[i + 1] : 0);
    // U+009B arrives as C2 9B and leaves as \xC2\x9B; the extra step skips the second byte, which
    // is already written.
    if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {  // U+0080 to U+009F
      AppendEscape(out, byte);
      AppendEscape(out, next);
      ++i;
    } else if (byte < 0x20 || byte == 0x7F) {
      AppendEscape(out, byte);
    } else {
      out += static_cast<char>(byte);
    }
  }
}

std::string ShownLine(std::string_view line) {
  std::string out;
  AppendShownLine(out, line);
  return out;
}

}  // namespace logcompare
