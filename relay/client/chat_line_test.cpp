// The chat line's fields: what they hold is what a message can carry, and what Enter asks for.

#include "relay/client/chat_line.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>

#include "platform/desktop/message_box.h"

namespace relay::client {
namespace {

TEST(RelayClientChatLineFields, FieldsHoldWhatAMessageCarries) {
  ChatLine line;
  line.show();
  QLineEdit* recipient = line.recipient_field();
  QPlainTextEdit* message = line.message_field();
  platform::takeShownMessages();

  // The recipient stops at 14 characters, one without a byte is refused.
  QTest::keyClicks(recipient, "abcdefghijklmnopqrst");
  EXPECT_EQ(recipient->text(), "abcdefghijklmn");
  recipient->clear();
  for (QChar ch : QString::fromUtf8("b\u00F6b")) {
    QTest::sendKeyEvent(QTest::Click, recipient, Qt::Key_unknown, QString(ch), Qt::NoModifier);
  }
  EXPECT_EQ(recipient->text(), "bb");

  // A paste into the message inserts what fits into 4094 bytes, a line break counting two.
  message->setFocus();
  QTest::keyClicks(message, "ab");
  QTest::keyClick(message, Qt::Key_Return, Qt::ControlModifier);
  QGuiApplication::clipboard()->setText(QString(5000, QLatin1Char('x')));
  QTest::keyClick(message, Qt::Key_V, Qt::ControlModifier);
  const MessageRequest typed = line.typed();
  EXPECT_EQ(typed.recipient, "bb");
  EXPECT_EQ(typed.text, "ab\r\n" + std::string(4090, 'x'));
  QGuiApplication::clipboard()->setText(QString::fromUtf8("\u00FCber"));
  QTest::keyClick(message, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(line.typed().text, typed.text);
  QCoreApplication::processEvents();
  EXPECT_EQ(platform::takeShownMessages().size(), 1u);  // the refused paste is explained
}

TEST(RelayClientChatLineFields, EnterAsksForTheSendAndAnOfferFillsOnlyAnEmptyLine) {
  ChatLine line;
  line.show();
  QSignalSpy asked(&line, &ChatLine::send_requested);
  QPlainTextEdit* message = line.message_field();
  line.recipient_field()->setFocus();
  QTest::keyClicks(line.recipient_field(), "bob");
  QTest::keyClick(line.recipient_field(), Qt::Key_Return);
  EXPECT_EQ(asked.count(), 0);
  EXPECT_EQ(line.focusWidget(), message);
  QTest::keyClicks(message, "one");
  QTest::keyClick(message, Qt::Key_Return, Qt::ShiftModifier);
  QTest::keyClicks(message, "two");
  EXPECT_EQ(asked.count(), 0);
  QTest::keyClick(message, Qt::Key_Return);
  QTest::keyClick(message, Qt::Key_Enter);
  EXPECT_EQ(asked.count(), 2);
  EXPECT_EQ(line.typed().text, "one\r\ntwo");  // the window decides what becomes of it

  line.offer({"carol", "lost\r\nmessage"});
  EXPECT_EQ(line.typed().text, "one\r\ntwo");
  line.clear_message();
  line.offer({"carol", "lost\r\nmessage"});
  EXPECT_EQ(line.typed(), (MessageRequest{"carol", "lost\r\nmessage"}));
}

}  // namespace
}  // namespace relay::client
