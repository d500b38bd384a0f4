/*
 * Sends Qt events to guarded fields and checks the text that is left and the warnings that were
 * shown. Several tests run over one field of each kind, because a line edit has a validator for
 * its pastes and drops while the text edits rely on the event filter alone. Refusals are queued,
 * so the event loop must run before they are counted. The clipboard is shared between tests, so
 * each paste sets it first.
 */
#include "byte_input_guard.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QTest>
#include <QTextEdit>
#include <functional>
#include <memory>

#include "control_pictures.h"
#include "message_box.h"

namespace {

// One guarded field of each kind the kit uses, read and written the same way.
struct Field {
  const char* kind;
  // Gives a new widget without a parent, which the caller must own.
  std::function<QWidget*()> make;
};

// Takes only the kinds in `kFields`: what is neither of the first two is read as a QTextEdit.
QString textOf(QWidget* field) {
  if (auto* line = qobject_cast<QLineEdit*>(field)) return line->text();
  if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) return plain->toPlainText();
  return qobject_cast<QTextEdit*>(field)->toPlainText();
}

// Where a drop or the context menu lands.
QWidget* surface(QWidget* field) {
  auto* area = qobject_cast<QAbstractScrollArea*>(field);
  return area != nullptr ? area->viewport() : field;
}

const Field kFields[] = {
    {"QLineEdit", [] { return new QLineEdit; }},
    {"QPlainTextEdit", [] { return new QPlainTextEdit; }},
    {"QTextEdit", [] { return new QTextEdit; }},
};

// Types each character as a key would, also those that QTest has no key for.
void typeText(QWidget* field, const QString& text) {
  // Goes by UTF-16 unit, so an emoji arrives as two presses with half a character each.
  for (QChar ch : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QCoreApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
    QCoreApplication::sendEvent(field, &release);
  }
}

class ByteInputGuard : public ::testing::Test {
 protected:
  // Discards boxes left by an earlier test, which would spoil the counts.
  void SetUp() override { platform::takeShownMessages(); }

  std::unique_ptr<QWidget> guarded(const Field& kind,
                                   platform::CharacterTest storable = platform::isEncodable) {
    std::unique_ptr<QWidget> field(kind.make());
    platform::refuseUnencodableInput(field.get(), storable);
    field->show();
    field->setFocus();
    return field;
  }

  // The refusals reported once the events that caused them are over.
  static std::vector<platform::ShownMessage> reported() {
    // Runs the queued calls that show the boxes; without this they would be missing from the list.
    // Taking the messages also clears them, so a second call reports only new ones.
    QCoreApplication::processEvents();
    return platform::takeShownMessages();
  }
};

TEST_F(ByteInputGuard, KeysOfCharactersWithoutAByteDoNothing) {
  for (const Field& kind : kFields) {
    auto field = guarded(kind);
    // u-umlaut and the two halves of an emoji have no byte; the Cyrillic letter and the euro
    // sign have one.
    typeText(field.get(), QString::fromUtf8("a\u00FC\u0416\u20AC\U0001F600b"));
    // Of seven presses three are refused: u-umlaut and each half of the emoji. No box may follow,
    // since keys are refused silently.
    EXPECT_EQ(textOf(field.get()), QString::fromUtf8("a\u0416\u20ACb")) << kind.kind;
    EXPECT_TRUE(reported().empty()) << kind.kind;
  }
}

TEST_F(ByteInputGuard, PasteKeyIsRefusedWithTheCharacterNamed) {
  for (const Field& kind : kFields) {
    auto field = guarded(kind);
    QGuiApplication::clipboard()->setText(QString::fromUtf8("x\u00FCy"));
    QTest::keyClick(field.get(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(textOf(field.get()), QString()) << kind.kind;
    const auto shown = reported();
    // Exactly one box, so filter and validator must not both report a line edit's paste. The
    // assertion ends the test before `shown[0]` could read an empty list.
    ASSERT_EQ(shown.size(), 1u) << kind.kind;
    EXPECT_EQ(shown[0].kind, platform::MessageKind::Warning);
    EXPECT_NE(shown[0].text.find("(U+00FC)"), std::string::npos) << shown[0].text;

    // The refused paste left the field empty, so this one must give exactly its own three
    // characters.
    QGuiApplication::clipboard()->setText(QString::fromUtf8("x\u0416y"));
    QTest::keyClick(field.get(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(textOf(field.get()), QString::fromUtf8("x\u0416y")) << kind.kind;
    EXPECT_TRUE(reported().empty()) << kind.kind;
  }
}

TEST_F(ByteInputGuard, DropIsRefusedWithTheCharacterNamed) {
  for (const Field& kind : kFields) {
    auto field = guarded(kind);
    // The same field refuses the first drop and takes the second, which leaves one box and the
    // second text.
    for (const char* dropped : {"\u00E4bc", "\u0431bc"}) {
      QMimeData mime;
      mime.setText(QString::fromUtf8(dropped));
      QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(surface(field.get()), &enter);
      QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(surface(field.get()), &drop);
    }
    EXPECT_EQ(textOf(field.get()), QString::fromUtf8("\u0431bc")) << kind.kind;
    const auto shown = reported();
    ASSERT_EQ(shown.size(), 1u) << kind.kind;
    EXPECT_NE(shown[0].text.find("(U+00E4)"), std::string::npos) << shown[0].text;
  }
}

// A text edit has no validator; the Paste of its context menu is checked as the key is.
TEST_F(ByteInputGuard, ContextMenuPasteOfATextEditIsRefused) {
  for (const Field& kind : kFields) {
    if (std::string_view(kind.kind) == "QLineEdit") continue;  // its validator sees every paste
    auto field = guarded(kind);
    QGuiApplication::clipboard()->setText(QString::fromUtf8("\u00F6k"));
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5),
                              surface(field.get())->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(surface(field.get()), &request);
    // The guard's menu opens without blocking, so it is already the active popup here.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << kind.kind;
    QAction* paste = nullptr;
    for (QAction* action : menu->actions()) {
      // Looked up by its text, because the checked copy takes over the text of the standard Paste
      // but not its object name.
      if (action->text().startsWith(QLatin1String("&Paste"))) paste = action;
    }
    ASSERT_NE(paste, nullptr) << kind.kind;
    paste->trigger();
    // Closing also deletes the menu, so the next field starts without an open popup.
    menu->close();
    EXPECT_EQ(textOf(field.get()), QString()) << kind.kind;
    const auto shown = reported();
    ASSERT_EQ(shown.size(), 1u) << kind.kind;
    EXPECT_NE(shown[0].text.find("(U+00F6)"), std::string::npos) << shown[0].text;
  }
}

TEST_F(ByteInputGuard, InputMethodTextWithoutAByteIsDropped) {
  for (const Field& kind : kFields) {
    auto field = guarded(kind);
    // The first commit is emptied and the second goes in, with no box for either.
    for (const char* committed : {"\u00E9", "\u0436"}) {
      QInputMethodEvent input;
      input.setCommitString(QString::fromUtf8(committed));
      QCoreApplication::sendEvent(field.get(), &input);
    }
    EXPECT_EQ(textOf(field.get()), QString::fromUtf8("\u0436")) << kind.kind;
    EXPECT_TRUE(reported().empty()) << kind.kind;
  }
}

TEST_F(ByteInputGuard, LineEditKeepsItsOwnValidatorBehindTheGuard) {
  QLineEdit field;
  field.setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9A-F]*"), &field));
  platform::refuseUnencodableInput(&field);
  QTest::keyClicks(&field, QStringLiteral("1g2"));
  // `g` passes the guard and is refused by the field's own validator, which shows no box. The
  // paste below causes the only one, and its `3` is refused along with the u-umlaut.
  EXPECT_EQ(field.text(), QStringLiteral("12"));
  QGuiApplication::clipboard()->setText(QString::fromUtf8("3\u00FC"));
  QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(field.text(), QStringLiteral("12"));
  EXPECT_EQ(reported().size(), 1u);
}

TEST_F(ByteInputGuard, FieldShownWithControlPicturesTakesPictures) {
  auto field = guarded(kFields[0], platform::isEncodableOrControlPicture);
  typeText(field.get(), QString::fromUtf8("a\u2400\u241B\u00FC"));
  // With the wider test both pictures go in, and u-umlaut still does not.
  EXPECT_EQ(textOf(field.get()), QString::fromUtf8("a\u2400\u241B"));
}

TEST(RefusalText, NamesTheFirstCharacterWithoutAByteAsAWholeCodePoint) {
  struct Case {
    const char* inserted;
    const char* named;  // empty: nothing refused
  };
  // The second text holds two bad characters and only the first is named; the emoji is named by
  // its full code, not by a half. U+2400 is refused here because this test uses `isEncodable`
  // alone.
  const Case cases[] = {
      {"plain \u0416", ""},
      {"a\u00FCb\u00E4", "\u201C\u00FC\u201D (U+00FC)"},
      {"\U0001F600", "\u201C\U0001F600\u201D (U+1F600)"},
      {"\u2400", "\u201C\u2400\u201D (U+2400)"},
  };
  for (const Case& c : cases) {
    const QString text = platform::refusalText(QString::fromUtf8(c.inserted), platform::isEncodable);
    if (*c.named == '\0') {
      EXPECT_TRUE(text.isEmpty()) << text.toStdString();
    } else {
      EXPECT_TRUE(text.contains(QString::fromUtf8(c.named))) << text.toStdString();
    }
  }
}

}  // namespace
