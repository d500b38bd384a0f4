#include "shown_code_page.h"

#include <gtest/gtest.h>

#include <string>

namespace logcompare {
namespace {

TEST(LogcompareCodePage, ShowsTheSameBytesInEachPage) {
  const struct {
    CodePage page;
    std::string bytes;
    const char16_t* shown;
  } cases[] = {
      // "TEXT Ärger" as a Western log writes it.
      {CodePage::Windows1251, "TEXT \xC4rger", u"TEXT \u0414rger"},
      {CodePage::Windows1252, "TEXT \xC4rger", u"TEXT \u00C4rger"},
      {CodePage::Latin1, "TEXT \xC4rger", u"TEXT \u00C4rger"},
      // Where the Western pages part: 0x80 to 0x9F.
      {CodePage::Windows1252, "\x80\x8A\x9F", u"\u20AC\u0160\u0178"},
      {CodePage::Latin1, "\x80\x8A\x9F", u"\u0080\u008A\u009F"},
      {CodePage::Windows1251, "\x80\xD1\xFA", u"\u0402\u0421\u044A"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeBytes(c.page, c.bytes), QString::fromUtf16(c.shown))
        << InfoOf(c.page).key << ": " << c.bytes;
  }
}

// Every byte shows as a character of its own that is stored as that byte again, so typing
// what is shown never changes a line's other bytes.
TEST(LogcompareCodePage, EveryByteComesBackFromItsCharacter) {
  for (const CodePageInfo& info : kCodePages) {
    for (int byte = 0; byte < 256; ++byte) {
      const QChar shown = DecodeByte(info.page, static_cast<unsigned char>(byte));
      ASSERT_EQ(EncodeChar(info.page, shown), std::optional<unsigned char>(byte))
          << info.key << ": byte " << byte;
    }
  }
  EXPECT_EQ(FirstUnencodable(CodePage::Latin1, QString::fromUtf16(u"a\u00C4\u20AC")),
            QChar(u'\u20AC'));
  EXPECT_EQ(FirstUnencodable(CodePage::Windows1252, QString::fromUtf16(u"a\u00C4\u20AC")),
            std::nullopt);
  EXPECT_EQ(EncodeText(CodePage::Windows1252, QString::fromUtf16(u"\u00C4\u20AC")), "\xC4\x80");
}

TEST(LogcompareCodePage, KeysNameThePagesAndAnythingElseIsTheDefault) {
  for (const CodePageInfo& info : kCodePages) EXPECT_EQ(CodePageFromKey(info.key), info.page);
  EXPECT_EQ(CodePageFromKey(""), CodePage::Windows1251);
  EXPECT_EQ(CodePageFromKey("koi8-r"), CodePage::Windows1251);
}

}  // namespace
}  // namespace logcompare
