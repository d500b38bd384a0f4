/*
 * Checks the byte mapping through its public functions: the round trip of all byte values, fixed
 * pairs, replacement by a question mark, and the search for the first character without a byte.
 */
#include "single_byte_codec.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

TEST(SingleByteCodec, EveryByteRoundTripsAndMapsToADistinctCharacter) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const QString decoded = platform::decodeSingleByte(all);
  ASSERT_EQ(decoded.size(), 256);
  EXPECT_EQ(platform::encodeSingleByte(decoded), all);
  QSet<QChar> distinct(decoded.begin(), decoded.end());
  EXPECT_EQ(distinct.size(), 256);
}

TEST(SingleByteCodec, KnownCharacters) {
  struct Case {
    unsigned char byte;
    char16_t unicode;
  };
  // Includes both sides of the border between ASCII and the table (0x7F, 0x80) and both ends of
  // the contiguous block (0xC0, 0xFF).
  const Case cases[] = {
      {0x00, 0x0000}, {0x41, 0x0041}, {0x7F, 0x007F}, {0x80, 0x0402}, {0x88, 0x20AC},
      {0x98, 0x0098}, {0xA8, 0x0401}, {0xB9, 0x2116}, {0xC0, 0x0410}, {0xFF, 0x044F},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::decodeByte(c.byte).unicode(), c.unicode) << int(c.byte);
  }
}

TEST(SingleByteCodec, CyrillicTextAndUnmappableCharacters) {
  // The first letter is U+0422: 0xC0 + (0x0422 - 0x0410) = 0xD2.
  EXPECT_EQ(platform::encodeSingleByte(QStringLiteral(u"Тест")), "\xD2\xE5\xF1\xF2");
  EXPECT_EQ(platform::encodeSingleByte(QStringLiteral(u"a\u00E9b\u4E2D")), "a?b?");
}

TEST(SingleByteCodec, FirstUnencodableNamesTheCharacterThatWouldBecomeAQuestionMark) {
  // The question mark in this text has its own byte, 0x3F, so it must not be reported.
  EXPECT_EQ(platform::firstUnencodable(QStringLiteral(u"Тест \u0098\u2116?")), std::nullopt);
  EXPECT_EQ(platform::firstUnencodable(QString()), std::nullopt);
  EXPECT_EQ(platform::firstUnencodable(QStringLiteral(u"ab\u00FC\u00F6")), QChar(u'\u00FC'));
  EXPECT_FALSE(platform::isEncodable(QChar(u'\u4E2D')));
  EXPECT_TRUE(platform::isEncodable(QChar(u'\u20AC')));
}

}  // namespace
