/*
 * Drives the window the way a user would, with keys, clicks, pastes and drops, and compares what
 * its fields show with results worked out here. Bytes turns a field's text back into bytes,
 * RepeatedTo and XorOf rebuild the expected XOR from the two inputs, and ExpectResultOf combines
 * them into one check. The fixture shows a form before each test, while tests that need several
 * starting states build a new form per row, so no status, enabled button or undo step carries
 * over. The clipboard and the message list outlive a form, so tests set or drain them before
 * relying on them.
 */
#include "xor_form.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <algorithm>
#include <cstdlib>

#include "control_pictures.h"
#include "field_edit.h"
#include "message_box.h"
#include "single_byte_codec.h"

namespace textxor {
namespace {

// The bytes behind a field, whose control characters show as pictures.
std::string Bytes(const QLineEdit* field) {
  // The order matters: a picture such as U+2419 first becomes the control character 0x19 again,
  // and only then is the text encoded to bytes.
  return platform::encodeSingleByte(platform::withoutControlPictures(field->text()));
}

QColor Background(const QWidget* widget) {
  // Base is the palette role that text entry widgets paint behind their text, so this reads the
  // configured colour, not a rendered pixel.
  return widget->palette().color(QPalette::Base);
}

QString FirstHexLine(const TForm1& form) {
  // The text before the first line break covers XOR positions 1 to 16, at three characters each.
  return form.Memo1->toPlainText().section('\n', 0, 0);
}

// Appends whole copies until the length is reached, then cuts the surplus: "xyz" to 8 grows to 9
// characters and gives "xyzxyzxy". The text must not be empty unless the length is 0, because only
// the text makes the result grow.
std::string RepeatedTo(const std::string& text, std::size_t length) {
  std::string result;
  while (result.size() < length) result += text;
  return result.substr(0, length);
}

// The length comes from the first argument alone, so the second must be at least as long. Callers
// pass two texts already brought to the same length.
std::string XorOf(std::string_view a, std::string_view b) {
  std::string result;
  for (std::size_t i = 0; i < a.size(); ++i) result.push_back(static_cast<char>(a[i] ^ b[i]));
  return result;
}

class XorFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form.show();
    // Later clicks and focus changes need a window that is really on screen; the fatal assertion
    // skips the test body if it never appears.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  }

  TForm1 form;
};

TEST_F(XorFormTest, StartsEmptyWithEveryControlInPlace) {
  EXPECT_EQ(form.windowTitle(), "Text XOR");
  EXPECT_EQ(form.size(), QSize(575, 267));

  struct Place {
    // The hint serves twice, as the expected tooltip and as the label of a geometry failure.
    const QWidget* widget;
    QRect geometry;
    const char* hint;
  };
  const Place places[] = {
      {form.Edit1, {5, 4, 474, 22}, "Text A"},
      {form.Edit4, {5, 30, 474, 24}, "Expanded Text A"},
      {form.Edit2, {5, 56, 474, 22}, "Text B"},
      {form.Edit5, {5, 82, 474, 24}, "Expanded Text B"},
      {form.Bevel1, {4, 110, 477, 3}, ""},
      {form.Edit3, {5, 117, 474, 22}, "Text XOR"},
      {form.Memo1, {4, 145, 476, 88}, "Text XOR"},
      {form.Edit6, {6, 238, 103, 21}, ""},
      {form.Label1, {118, 242, 75, 15}, ""},
      {form.Label2, {486, 144, 75, 15}, ""},
      {form.Button1, {484, 2, 85, 27}, ""},
      {form.Button2, {484, 52, 85, 27}, ""},
      {form.Button3, {484, 112, 85, 27}, ""},
      {form.Button4, {414, 234, 69, 25}, ""},
  };
  for (const Place& place : places) {
    EXPECT_EQ(place.widget->geometry(), place.geometry) << place.hint;
    EXPECT_EQ(place.widget->toolTip(), place.hint);
  }

  for (const QLineEdit* field : std::initializer_list<const QLineEdit*>{
           form.Edit1, form.Edit2, form.Edit3, form.Edit4, form.Edit5}) {
    EXPECT_EQ(field->maxLength(), 64);
    EXPECT_TRUE(field->text().isEmpty());
    // QFontInfo describes the font actually matched on this system, whereas the QFont itself would
    // only repeat what was requested.
    EXPECT_TRUE(QFontInfo(field->font()).fixedPitch());
  }
  EXPECT_TRUE(QFontInfo(form.Memo1->font()).fixedPitch());
  EXPECT_TRUE(form.Edit4->isReadOnly() && form.Edit5->isReadOnly() && form.Memo1->isReadOnly());
  EXPECT_FALSE(form.Edit1->isReadOnly() || form.Edit2->isReadOnly() || form.Edit3->isReadOnly() ||
               form.Edit6->isReadOnly());
  EXPECT_EQ(Background(form.Edit1), QColor(0, 255, 0));
  EXPECT_EQ(Background(form.Edit4), QColor(192, 192, 192));
  EXPECT_EQ(Background(form.Memo1), QColor(166, 202, 240));

  EXPECT_EQ(form.Label2->text(), "0");
  EXPECT_TRUE(form.Label1->text().isEmpty());
  EXPECT_TRUE(form.Edit6->text().isEmpty());
  EXPECT_EQ(form.Button1->text(), "Corect Chars &A");  // Alt+A
  EXPECT_EQ(form.Button2->text(), "Corect Chars &B");
  EXPECT_EQ(form.Button3->text(), "Corect Chars &C");
  EXPECT_EQ(form.Button4->text(), "&Generate");
  // No result exists yet, so there is nothing to correct; the first computed result decides which
  // of the three become available.
  EXPECT_FALSE(form.Button1->isEnabled() || form.Button2->isEnabled() || form.Button3->isEnabled());
  EXPECT_TRUE(form.Button4->isEnabled());
}

TEST_F(XorFormTest, TabMovesRowByRowAsTheWindowReads) {
  const QWidget* expected[] = {form.Edit1, form.Button1, form.Edit4, form.Edit2,
                               form.Button2, form.Edit5, form.Edit3, form.Button3,
                               form.Memo1, form.Edit6, form.Button4};
  std::vector<const QWidget*> order;
  QWidget* widget = form.Edit1;
  do {
    // The policy is independent of the enabled state, so the greyed buttons count here although a
    // real Tab press skips them. Labels and the frame drop out for lack of a Tab policy.
    if (widget->focusPolicy() & Qt::TabFocus) order.push_back(widget);
    widget = widget->nextInFocusChain();
  } while (widget != form.Edit1 && order.size() < 20);
  EXPECT_EQ(order, std::vector<const QWidget*>(std::begin(expected), std::end(expected)));
}

// The views as ComputeXor makes them from the two texts as they stand in the fields (both
// without blanks at their ends here).
void ExpectResultOf(const TForm1& form, const std::string& name) {
  // The reference is computed from what the fields hold now, not from what was typed or pasted, so
  // a text cut to the maximum length is judged by its remaining characters. Either both texts are
  // empty or neither is, as RepeatedTo requires.
  const std::string a = Bytes(form.Edit1);
  const std::string b = Bytes(form.Edit2);
  const std::size_t n = std::max(a.size(), b.size());
  EXPECT_EQ(Bytes(form.Edit4), RepeatedTo(a, n)) << name;
  EXPECT_EQ(Bytes(form.Edit5), RepeatedTo(b, n)) << name;
  const std::string xorText = XorOf(RepeatedTo(a, n), RepeatedTo(b, n));
  // The field's text stops before the first zero byte: "abc" with "xbc" gives 19,00,00 and the
  // field holds just 19. Without a zero, find returns npos and substr keeps the whole XOR.
  EXPECT_EQ(Bytes(form.Edit3), xorText.substr(0, xorText.find('\0'))) << name;
  EXPECT_EQ(form.Label1->text(), QStringLiteral("Chars  %1").arg(n)) << name;
}

void Drop(QLineEdit* field, const QString& text) {
  QMimeData mime;
  mime.setText(text);
  // The enter event goes first, as in a real drag, and offers the same data as the drop. The point
  // lies at the left edge, so the text lands before the first character: "XY" dropped on
  // "abcdefghi" gives "XYabcdefghi".
  QDragEnterEvent enter(QPoint(1, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(field, &enter);
  QDropEvent drop(QPointF(1, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(field, &drop);
}

// Four runs of the 25 letters a to y. Cut to 64 characters, that leaves two full runs and the
// first 14 letters of a third, which is why the expected text ends in "n".
const QString kHundredLetters = QString("abcdefghijklmnopqrstuvwxy").repeated(4);

// Whatever changes a text, the result shown is the result of the texts shown.
TEST_F(XorFormTest, EveryChangeOfATextShowsItsResultAtOnce) {
  struct Case {
    const char* name;
    const char* textA;  // Text B holds "xyz"; a text of 3 or more has been computed
    // Lambdas without captures convert to this plain function pointer; each receives the form
    // built for its row.
    void (*change)(TForm1&);
    const char* textAAfter;
  };
  const Case cases[] = {
      {"the third key", "", [](TForm1& f) { QTest::keyClicks(f.Edit1, "abc"); }, "abc"},
      {"a further key", "abcdefghi", [](TForm1& f) { QTest::keyClick(f.Edit1, Qt::Key_J); },
       "abcdefghij"},
      {"Backspace", "abcdefghi",
       [](TForm1& f) { QTest::keyClick(f.Edit1, Qt::Key_Backspace); }, "abcdefgh"},
      {"Delete", "abcdefghi",
       [](TForm1& f) {
         QTest::keyClick(f.Edit1, Qt::Key_Home);
         QTest::keyClick(f.Edit1, Qt::Key_Delete);
       },
       "bcdefghi"},
      {"undo", "abcdefghi",
       [](TForm1& f) {
         // Typing makes the result ten characters long and undo must bring it back to nine. Text A
         // ends as it began, so a result left over from the typed key shows up only in the
         // expanded texts, the XOR and the count.
         QTest::keyClick(f.Edit1, Qt::Key_J);
         QTest::keyClick(f.Edit1, Qt::Key_Z, Qt::ControlModifier);
       },
       "abcdefghi"},
      {"Ctrl+V", "abcdefghi",
       [](TForm1& f) {
         QGuiApplication::clipboard()->setText("0123456789");
         f.Edit1->selectAll();
         QTest::keyClick(f.Edit1, Qt::Key_V, Qt::ControlModifier);
       },
       "0123456789"},
      // The field keeps 64 of them, and so does the result.
      {"100 letters from the menu's Paste", "abcdefghi",
       [](TForm1& f) {
         QGuiApplication::clipboard()->setText(kHundredLetters);
         f.Edit1->clear();
         // Calling paste directly changes the text without any key press, so a form that
         // recomputed only on key events would fail this row.
         f.Edit1->paste();
       },
       "abcdefghijklmnopqrstuvwxyabcdefghijklmnopqrstuvwxyabcdefghijklmn"},
      {"a drop", "abcdefghi", [](TForm1& f) { Drop(f.Edit1, "XY"); }, "XYabcdefghi"},
      {"a screen reader's edit", "abcdefghi",
       [](TForm1& f) {
         // The accessibility interface replaces the value without key, mouse or clipboard events.
         QAccessible::queryAccessibleInterface(f.Edit1)->setText(QAccessible::Value, "klmnop");
       },
       "klmnop"},
      {"a key in Text B", "abcdefghi", [](TForm1& f) { QTest::keyClicks(f.Edit2, "w"); },
       "abcdefghi"},
  };
  for (const Case& c : cases) {
    TForm1 fresh;
    fresh.Edit1->setText(c.textA);
    fresh.Edit2->setText("xyz");
    // The click computes a first result, giving the change something outdated to replace. It also
    // moves the cursor to the clicked spot, so both cursors are put at the end afterwards, where
    // typed keys and Backspace are expected to act.
    QTest::mouseClick(fresh.Edit1, Qt::LeftButton);
    fresh.Edit1->end(false);
    fresh.Edit2->end(false);
    c.change(fresh);
    EXPECT_EQ(Bytes(fresh.Edit1), c.textAAfter) << c.name;
    ExpectResultOf(fresh, c.name);
  }
}

// Typing both texts and leaving with Tab: the result is there, with nothing clicked.
TEST_F(XorFormTest, TypingBothTextsWithTheKeyboardAloneShowsTheirResult) {
  // Tab moves the focus only within the active window, so the test waits for activation first.
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  form.Edit1->setFocus();
  QTest::keyClicks(form.Edit1, "abcdefgh");
  QTest::keyClick(form.Edit1, Qt::Key_Tab);  // to Expanded Text A: its button is greyed
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), form.Edit2);
  QTest::keyClicks(form.Edit2, "xyz");
  QTest::keyClick(form.Edit2, Qt::Key_Tab);
  // Focus can land here only if the third key had already produced the result. Had the computation
  // waited for the field to lose focus, this button would still be greyed when Tab looked for its
  // successor, and would be skipped as the one for Text A was.
  EXPECT_EQ(QApplication::focusWidget(), form.Button2) << "enabled by the invalid result";
  // "xyz" repeats under "abcdefgh": 61^78 is 19, 62^79 is 1B, 63^7A is 19, 64^78 is 1C, and so on
  // to 68^79, which is 11. The other eight positions are past the text and read 00.
  EXPECT_EQ(FirstHexLine(form), "19,1B,19,1C,1C,1C,1F,11,00,00,00,00,00,00,00,00,");
  EXPECT_EQ(form.Edit6->text(), "Invalid Characters");
  ExpectResultOf(form, "after Tab");
}

// A greyed button's mnemonic does nothing, in whichever field the focus is; an enabled one
// presses its button from inside a field and types nothing there either.
TEST_F(XorFormTest, MnemonicsOfGreyedButtonsLeaveTheTextsAlone) {
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  // Upper and lower case of a letter differ by 0x20, so all five XOR characters are blanks. Blanks
  // are printable, hence the status OK and three greyed buttons.
  form.Edit1->setText("hello");
  form.Edit2->setText("HELLO");
  QTest::mouseClick(form.Edit1, Qt::LeftButton);
  ASSERT_EQ(form.Edit6->text(), "OK");
  ASSERT_FALSE(form.Button1->isEnabled() || form.Button2->isEnabled() ||
               form.Button3->isEnabled());

  const auto snapshot = [&] {
    QStringList texts;
    for (const QLineEdit* field : std::initializer_list<const QLineEdit*>{
             form.Edit1, form.Edit2, form.Edit3, form.Edit4, form.Edit5, form.Edit6}) {
      texts << field->text();
    }
    return texts << form.Memo1->toPlainText() << form.Label1->text();
  };
  const QStringList before = snapshot();
  for (QLineEdit* field :
       std::initializer_list<QLineEdit*>{form.Edit1, form.Edit2, form.Edit3, form.Edit6}) {
    field->setFocus();
    // A, B and C are the mnemonics of the greyed buttons; X belongs to no button and shows that an
    // unused Alt combination types nothing either.
    for (Qt::Key key : {Qt::Key_A, Qt::Key_B, Qt::Key_C, Qt::Key_X}) {
      QTest::keyClick(field, key, Qt::AltModifier);
    }
    EXPECT_EQ(snapshot(), before) << field->accessibleName().toStdString();
  }

  form.Edit2->setText("xyz");
  form.Edit1->setText("abcdefgh");
  QTest::mouseClick(form.Edit1, Qt::LeftButton);
  ASSERT_TRUE(form.Button1->isEnabled());
  QTest::keyClick(form.Edit1, Qt::Key_A, Qt::AltModifier);
  // A Qt button answers its shortcut with an animated click that releases on a timer, so the
  // correction happens after keyClick has returned and has to be waited for.
  EXPECT_TRUE(QTest::qWaitFor([&] { return Bytes(form.Edit4) != "abcdefgh"; }))
      << "Alt+A presses Corect Chars A";
  EXPECT_EQ(Bytes(form.Edit1), "abcdefgh");
}

TEST_F(XorFormTest, GenerateAsFirstActionShowsTheKnownTexts) {
  QTest::mouseClick(form.Button4, Qt::LeftButton);
  const std::string textA = Bytes(form.Edit1);
  const std::string textB = Bytes(form.Edit2);
  EXPECT_EQ(textA, "#6>jC1IO)T'}&@Hu");
  EXPECT_EQ(textB.size(), 29u);
  // Text A has 16 characters and Text B 29, so the expansion is one full copy and the first 13
  // characters of a second.
  std::string expandedA = textA + textA;
  expandedA.resize(29);
  EXPECT_EQ(Bytes(form.Edit4), expandedA);
  EXPECT_EQ(Bytes(form.Edit5), textB);
  const std::string xorText = XorOf(expandedA, textB);
  EXPECT_EQ(Bytes(form.Edit3), xorText.substr(0, xorText.find('\0')));
  EXPECT_EQ(form.Label1->text(), "Chars  29");
  EXPECT_FALSE(form.Edit6->text().isEmpty());

  // The picture is optional: without the variable the test ends here, and with it a failed save
  // fails the test.
  if (const char* dir = std::getenv("KIT_SCREENSHOT_DIR")) {
    ASSERT_TRUE(form.grab().save(QDir(dir).filePath("textxor.png")));
  }
}

TEST_F(XorFormTest, CorrectionTurnsTheStatusAndGraysOnlyAAndB) {
  struct Case {
    // Pointers to members let the table name a button and a field before the row's form exists.
    QPushButton* TForm1::*button;
    const char* textA;
    const char* textB;
    QLineEdit* TForm1::*corrected;
    const char* expanded;
  };
  const Case cases[] = {
      {&TForm1::Button1, "abcdefgh", "xyz", &TForm1::Edit4, " #6>O)T'"},
      {&TForm1::Button2, "xyz", "abcdefgh", &TForm1::Edit5, " #6>O)T'"},
  };
  for (const Case& c : cases) {
    TForm1 fresh;
    fresh.Edit1->setText(c.textA);
    // The second row swaps the texts and corrects the other side. XOR is symmetric, so both rows
    // share the same corrected XOR and hex line.
    fresh.Edit2->setText(c.textB);
    QTest::mouseClick(fresh.Edit1, Qt::LeftButton);
    EXPECT_EQ(fresh.Edit6->text(), "Invalid Characters");
    EXPECT_EQ(Background(fresh.Edit6), QColor(255, 0, 0));
    EXPECT_TRUE(fresh.Button1->isEnabled() && fresh.Button2->isEnabled() &&
                fresh.Button3->isEnabled());

    // One press need not be enough: after the first, some XOR character is still unprintable and
    // the buttons stay enabled, so the second press can continue.
    QTest::mouseClick(fresh.*c.button, Qt::LeftButton);
    EXPECT_EQ(fresh.Edit6->text(), "Invalid Characters");
    QTest::mouseClick(fresh.*c.button, Qt::LeftButton);
    EXPECT_EQ(fresh.Edit6->text(), "OK");
    EXPECT_EQ(Background(fresh.Edit6), QColor(0, 255, 0));
    EXPECT_FALSE(fresh.Button1->isEnabled() || fresh.Button2->isEnabled());
    EXPECT_TRUE(fresh.Button3->isEnabled());
    EXPECT_EQ(Bytes(fresh.*c.corrected), c.expanded);
    // The corrected text against the repeated "xyz": 20^78 is 58, 'X', and 23^79 is 5A, 'Z'. All
    // eight results are printable, which is what turns the status to OK.
    EXPECT_EQ(Bytes(fresh.Edit3), "XZLF6S,^");
    // The inputs are untouched, so a click brings the uncorrected XOR back.
    EXPECT_EQ(Bytes(fresh.Edit1), c.textA);
    EXPECT_EQ(Bytes(fresh.Edit2), c.textB);
    QTest::mouseClick(fresh.Edit1, Qt::LeftButton);
    EXPECT_EQ(fresh.Edit6->text(), "Invalid Characters");
    EXPECT_EQ(FirstHexLine(fresh), "19,1B,19,1C,1C,1C,1F,11,00,00,00,00,00,00,00,00,");
  }
}

TEST_F(XorFormTest, CorrectFromXorRebuildsBothTextsForTheTypedXor) {
  QTest::keyClicks(form.Edit3, "  Hello, XOR ");
  // The button is still greyed, so Qt ignores the click and the typed XOR has no effect.
  QTest::mouseClick(form.Button3, Qt::LeftButton);
  EXPECT_TRUE(form.Edit4->text().isEmpty()) << "disabled until a Show enables it";

  form.Edit1->setText("abc");
  // This pair gives 00,00,07, and one unprintable character is enough to enable all three buttons.
  form.Edit2->setText("abd");
  QTest::mouseClick(form.Edit2, Qt::LeftButton);  // invalid XOR: "Corect Chars C" is enabled
  ASSERT_TRUE(form.Button3->isEnabled());
  form.Edit3->clear();
  QTest::keyClicks(form.Edit3, "  Hello, XOR ");
  QTest::mouseClick(form.Button3, Qt::LeftButton);

  // The blanks at both ends are dropped and the one inside stays, leaving ten characters, the
  // length all four texts take.
  EXPECT_EQ(Bytes(form.Edit3), "Hello, XOR");
  for (const QLineEdit* field :
       std::initializer_list<const QLineEdit*>{form.Edit1, form.Edit2, form.Edit4, form.Edit5}) {
    EXPECT_EQ(field->text().size(), 10);
  }
  // Unlike the corrections of A and B, this one overwrites the inputs too. They already have full
  // length, so the expanded texts equal them.
  EXPECT_EQ(form.Edit1->text(), form.Edit4->text());
  EXPECT_EQ(form.Edit2->text(), form.Edit5->text());
  EXPECT_EQ(XorOf(Bytes(form.Edit4), Bytes(form.Edit5)), "Hello, XOR");
  bool counted = false;
  // toInt gives 0 for text that is no number, so the flag is checked as well. The count depends on
  // the draws, so only its lower bound is fixed.
  EXPECT_GE(form.Label2->text().toInt(&counted), 1);
  EXPECT_TRUE(counted);
  EXPECT_EQ(form.Edit6->text(), "OK");
  EXPECT_TRUE(form.Button3->isEnabled());

  // Too short after trimming: nothing changes.
  form.Edit3->setText(" ab ");
  QTest::mouseClick(form.Button3, Qt::LeftButton);
  EXPECT_EQ(form.Edit4->text().size(), 10);

  // An unprintable character keeps its first draws, whose XOR is another character: the new
  // texts go into the inputs without computing that XOR in place of the typed one.
  form.Edit3->setText(platform::withControlPictures(QString::fromLatin1("ab\x01" "cd")));
  QTest::mouseClick(form.Button3, Qt::LeftButton);
  EXPECT_EQ(Bytes(form.Edit3), "ab\x01" "cd");
  EXPECT_EQ(Bytes(form.Edit1), Bytes(form.Edit4));
  EXPECT_NE(XorOf(Bytes(form.Edit1), Bytes(form.Edit2))[2], '\x01');
}

// The fields and the hex lines show the same bytes: control characters as their pictures,
// bytes above 127 through the single-byte mapping, and a zero ends the field's text.
TEST_F(XorFormTest, XorFieldAgreesWithTheHexLines) {
  struct Case {
    const char* textB;
    std::string shownXor;
    const char* visible;  // what the field shows, UTF-8
    const char* hexLine;
  };
  // Each row XORs its Text B with "abc". In the last row 62^1D is 7F, which has a picture of its
  // own, U+2421; in the third, 61^61 is 00 at the first position, so the field is empty while the
  // hex line still shows all three bytes.
  const Case cases[] = {
      {"bcd", "\x03\x01\x07", "\u2403\u2401\u2407", "03,01,07,"},
      {"\xE0\xE1\xE2", "\x81\x83\x81", "\u0403\u0453\u0403", "81,83,81,"},
      {"ayz", "", "", "00,1B,19,"},
      {"xbc", "\x19", "\u2419", "19,00,00,"},
      {"b\x1Dz", "\x03\x7F\x19", "\u2403\u2421\u2419", "03,7F,19,"},
  };
  for (const Case& c : cases) {
    TForm1 fresh;
    fresh.Edit1->setText("abc");
    fresh.Edit2->setText(platform::withControlPictures(platform::decodeSingleByte(c.textB)));
    QTest::mouseClick(fresh.Edit2, Qt::LeftButton);
    EXPECT_EQ(fresh.Edit3->text(), QString::fromUtf8(c.visible)) << c.hexLine;
    EXPECT_EQ(Bytes(fresh.Edit3), c.shownXor) << c.hexLine;
    EXPECT_TRUE(FirstHexLine(fresh).startsWith(c.hexLine)) << c.hexLine;
    EXPECT_EQ(Bytes(fresh.Edit5), c.textB) << c.hexLine;
  }
}

// A character without a byte is refused, never stored as '?': typed, the key does nothing;
// pasted, a message names it. The XOR of what is left shows its control codes as pictures.
TEST_F(XorFormTest, CharactersWithoutAByteAreRefusedAndControlCodesShowAsPictures) {
  // Discards messages left by earlier tests, so the count below covers this test alone.
  platform::takeShownMessages();
  form.Edit1->setText("abcdefgh");
  form.Edit2->setFocus();
  for (QChar ch : QString::fromUtf8("\u00FC\u00F6\u00E4xyz")) {
    // The event carries the character as its text, which is what the field inserts; the key code
    // plays no part.
    QTest::sendKeyEvent(QTest::Click, form.Edit2, Qt::Key_unknown, QString(ch), Qt::NoModifier);
  }
  QTest::mouseClick(form.Edit2, Qt::LeftButton);
  EXPECT_EQ(Bytes(form.Edit2), "xyz");
  EXPECT_EQ(form.Edit3->text(), QString::fromUtf8("\u2419\u241B\u2419\u241C\u241C\u241C\u241F\u2411"));
  EXPECT_EQ(FirstHexLine(form), "19,1B,19,1C,1C,1C,1F,11,00,00,00,00,00,00,00,00,");

  QGuiApplication::clipboard()->setText(QString::fromUtf8("\u00DF"));
  // The cast gives both list entries the same pointer type.
  for (QLineEdit* field : {static_cast<QLineEdit*>(form.Edit1), form.Edit3}) {
    const QString before = field->text();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->text(), before);
  }
  QCoreApplication::processEvents();
  const auto shown = platform::takeShownMessages();
  // One message for each pasted field. The three refused keys added none, which shows that typing
  // is refused silently.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NE(shown[0].text.find("(U+00DF)"), std::string::npos) << shown[0].text;
  // Pictures stand for their control codes, so they may be typed like any character.
  QTest::sendKeyEvent(QTest::Click, form.Edit3, Qt::Key_unknown, QString(QChar(0x2401)),
                      Qt::NoModifier);
  EXPECT_EQ(Bytes(form.Edit3).back(), '\x01');
}

}  // namespace
}  // namespace textxor
