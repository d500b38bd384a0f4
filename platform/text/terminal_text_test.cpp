#include "terminal_text.h"

#include <gtest/gtest.h>
#include <QString>

#include "single_byte_codec.h"

namespace {

TEST(TerminalText, ControlBytesAreSpelledOutAndTheRestIsUtf8) {
  struct Case {
    std::string_view bytes;
    std::string_view shown;
  };
  const Case cases[] = {
      {"Accepted client connection", "Accepted client connection"},
      {" !~", " !~"},
      {std::string_view("\x1B[2J", 4), "\\x1B[2J"},  // ESC: no terminal control gets through
      {"a\rb\nc\td", "a\\x0Db\\x0Ac\\x09d"},
      {std::string_view("\0\x1F\x7F", 3), "\\x00\\x1F\\x7F"},
      {"\x98", "\\x98"},  // the code page's one gap, mapped to a C1 control
      {"\xC0\xE1\xE2 \xFF", "\u0410\u0431\u0432 \u044F"},
      {"\x80\x88\x99\xA0\xA8\xAD\xB9\xBF", "\u0402\u20AC\u2122\u00A0\u0401\u00AD\u2116\u0457"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::terminalText(c.bytes), c.shown) << c.shown;
  }
}

// Every byte either is spelled out or reads back as the character the windows show for it.
TEST(TerminalText, EveryByteIsSpelledOnItsOwnAndAppendedAfterWhatIsThere) {
  std::string all;
  std::string joined;
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    all.push_back(byte);
    const std::string shown = platform::terminalText(std::string_view(&byte, 1));
    joined += shown;
    const QString read = QString::fromUtf8(shown);
    if (read.size() == 4 && read.startsWith(QLatin1String("\\x"))) {
      EXPECT_EQ(read.mid(2).toInt(nullptr, 16), b);
      EXPECT_EQ(platform::decodeByte(static_cast<unsigned char>(b)).category(), QChar::Other_Control)
          << b;
    } else {
      EXPECT_EQ(read, QString(platform::decodeByte(static_cast<unsigned char>(b)))) << b;
      EXPECT_NE(read[0].category(), QChar::Other_Control) << b;
    }
  }
  std::string out = "kept ";
  platform::appendTerminalText(out, all);
  EXPECT_EQ(out, "kept " + joined);
}

// Long lines are scanned eight bytes at a time: a byte that needs spelling is found wherever it
// stands in a word of plain text, with plain bytes on both sides of every value tried.
TEST(TerminalText, EveryByteIsFoundAtEveryPlaceInALongLine) {
  const std::string plain = "0123456789 abcdefghij ~!";
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    const std::string shown = platform::terminalText(std::string_view(&byte, 1));
    for (std::size_t at = 0; at <= plain.size(); ++at) {
      std::string line = plain;
      line.insert(at, 1, byte);
      ASSERT_EQ(platform::terminalText(line), plain.substr(0, at) + shown + plain.substr(at))
          << "byte " << b << " at " << at;
    }
  }
}

}  // namespace
