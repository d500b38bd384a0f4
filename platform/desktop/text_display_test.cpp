// What the kit shows of its bytes: control pictures in fields, and text bound for a terminal.

#include <gtest/gtest.h>
#include <QtGlobal>

#include "app_startup.h"
#include "control_pictures.h"
#include "message_box.h"
#include "single_byte_codec.h"
#include "terminal_text.h"

namespace {

TEST(ControlPictures, ShowEveryControlCodeAndGiveTheSameBytesBack) {
  std::string all(256, '\0');
  // Each byte's value is its index, so after decoding, shown.at(n) is what byte n looks like.
  for (int i = 0; i < 256; ++i) all[i] = static_cast<char>(i);
  const QString shown = platform::withControlPictures(platform::decodeSingleByte(all));
  EXPECT_EQ(shown.at(0), QChar(0x2400));
  // A code below 0x20 is shown as 0x2400 plus the code: 0x1B gives 0x241B. Delete, 0x7F, lies
  // outside that run and has its own picture, 0x2421.
  EXPECT_EQ(shown.at(0x1B), QChar(0x241B));
  EXPECT_EQ(shown.at(0x1F), QChar(0x241F));
  EXPECT_EQ(shown.at(0x7F), QChar(0x2421));
  EXPECT_EQ(shown.at(' '), QChar(' '));
  EXPECT_EQ(shown.at(0xC0), QChar(0x0410));
  for (QChar ch : shown) {
    EXPECT_TRUE(platform::isEncodableOrControlPicture(ch)) << static_cast<int>(ch.unicode());
  }
  // Undoing the pictures and encoding must restore all 256 bytes, so no two bytes may share a
  // shown character.
  EXPECT_EQ(platform::encodeSingleByte(platform::withoutControlPictures(shown)), all);
}

TEST(ControlPictures, OnlyPicturesOfCodesWithABytePassAsStorable) {
  struct Case {
    char16_t ch;
    bool storable;
  };
  // 0x2420 and 0x2422 lie in the same Unicode block but stand for the space and the blank, not for
  // control codes. 0x00FC is a letter without a byte in this encoding, while 0x0416 has one.
  const Case cases[] = {{0x2400, true},  {0x241F, true},  {0x2421, true}, {0x2420, false},
                        {0x2422, false}, {0x00FC, false}, {u'A', true},   {0x0416, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(platform::isEncodableOrControlPicture(QChar(c.ch)), c.storable)
        << static_cast<int>(c.ch);
  }
}

TEST(TerminalText, IsUtf8WithoutControlSequences) {
  struct Case {
    QString text;
    const char* utf8;
  };
  // Line feeds stay, while escape, carriage return, tab and delete become pictures, so "\x1b[2J"
  // cannot clear the terminal. Byte 0x98 and the control character U+0085 both come out as the
  // replacement character U+FFFD.
  const Case cases[] = {
      {platform::decodeSingleByte("\xC6\xE5\xEB\xFF"), "\u0416\u0435\u043B\u044F"},
      {QStringLiteral("two\nlines"), "two\nlines"},
      {QStringLiteral("\x1b[2J\r\t\x7f"), "\u241B[2J\u240D\u2409\u2421"},
      {platform::decodeSingleByte("\x98"), "\uFFFD"},
      {QString(QChar(0x85)), "\uFFFD"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::terminalMessageText(c.text), c.utf8);
}

TEST(MessageBox, CopyOnStandardErrorIsUtf8WhereNoBoxIsShown) {
  // Earlier cases may have left messages, and the count below must be this case's alone.
  platform::takeShownMessages();
  ::testing::internal::CaptureStderr();
  platform::showMessage(nullptr, platform::MessageKind::Warning, "\xC3\xF0\xE5\xF8\xEA\xE0",
                        "file \x1b[31m");
  const std::string copy = ::testing::internal::GetCapturedStderr();
  // Caption and text share one line, joined by a colon and a space. The escape code is a picture
  // here too.
  EXPECT_EQ(copy, "\u0413\u0440\u0435\u0448\u043A\u0430: file \u241B[31m\n");
  const auto shown = platform::takeShownMessages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, "\xC3\xF0\xE5\xF8\xEA\xE0");  // the bytes as passed
}

// A Qt message handler is a plain function without a user pointer, so what it receives goes into a
// variable outside the case.
std::vector<QString> passedOn;

void keepMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
  passedOn.push_back(message);
}

TEST(AppStartup, OffscreenNoiseIsDroppedEvenWhereTheUserChoseThatPlatform) {
  // The tests run on the offscreen platform chosen through the environment.
  qInstallMessageHandler(keepMessage);
  // Called once keepMessage is installed, so that messages which are not dropped reach it. In the
  // opposite order keepMessage would replace the handler in force and receive the noise as well.
  platform::chooseDisplayPlatform();
  qWarning("This plugin does not support propagateSizeHints()");
  qWarning("This plugin does not support raise()");
  qWarning("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'");
  qWarning("something else");
  // A null handler brings back Qt's own, so later cases no longer add to the list.
  qInstallMessageHandler(nullptr);
  EXPECT_EQ(passedOn, std::vector<QString>{QStringLiteral("something else")});
}

}  // namespace
