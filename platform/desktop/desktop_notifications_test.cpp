// Peer text in a notification stays plain text: nothing a notification service would read as
// markup, and no control character.

#include "desktop_notifications.h"

#include <gtest/gtest.h>

#include "single_byte_codec.h"

namespace platform {
namespace {

TEST(NotificationText, PeerTextBecomesPlainText) {
  struct Case {
    std::string bytes;  // as a peer sent them, single-byte
    NotificationPart part;
    QString shown;
  };
  const Case cases[] = {
      {"<b>bold</b> & <a href=\"x\">link</a>", NotificationPart::Body,
       QStringLiteral("&lt;b&gt;bold&lt;/b&gt; &amp; &lt;a href=\"x\"&gt;link&lt;/a&gt;")},
      {"&amp;", NotificationPart::Body, QStringLiteral("&amp;amp;")},
      // A summary is never read as markup: it keeps the characters.
      {"<i>bob</i> & co", NotificationPart::Summary, QStringLiteral("<i>bob</i> & co")},
      {"one\r\ntwo\x1b[31m\x7f", NotificationPart::Body,
       QStringLiteral(u"one\u240d\u240atwo\u241b[31m\u2421")},
      {std::string("nul\0end", 7), NotificationPart::Summary, QStringLiteral(u"nul\u2400end")},
      // The byte without a character of its own in the code page decodes to a C1 control.
      {"a\x98z", NotificationPart::Body, QStringLiteral(u"a\ufffdz")},
      {"\xcf\xf0\xe8\xe2\xe5\xf2", NotificationPart::Body,
       QStringLiteral(u"\u041f\u0440\u0438\u0432\u0435\u0442")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(notificationText(decodeSingleByte(c.bytes), c.part), c.shown) << c.bytes;
  }
}

}  // namespace
}  // namespace platform
