// The three dialogs as a user meets them: captions, labels, start texts, limits, tab order, and
// which ways of closing them hand over what was typed.

#include "relay/client/client_dialogs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QWidget>

#include "platform/desktop/access_checks.h"
#include "platform/desktop/message_box.h"
#include "relay/client/client_gui_test_support.h"

namespace relay::client {
namespace {

using testing::answer_next_dialog;

// Gives nullptr when no line edit has that object name, so the names here must match those the
// dialogs set.
QLineEdit* edit(QDialog& dialog, const char* name) {
  return dialog.findChild<QLineEdit*>(QLatin1String(name));
}
QPlainTextEdit* message_text(QDialog& dialog) {
  return dialog.findChild<QPlainTextEdit*>(QStringLiteral("messageText"));
}
// The button is "ok" or "cancel", the object names add_buttons() gives. The press and release are
// handled before this returns, so the dialog has already been accepted or rejected by then.
void click(QDialog& dialog, const char* button) {
  QTest::mouseClick(dialog.findChild<QPushButton*>(QLatin1String(button)), Qt::LeftButton);
}

// The labels as shown, without the marks of their mnemonics.
std::vector<std::string> labels(QDialog& dialog) {
  std::vector<std::string> texts;
  for (QLabel* label : dialog.findChildren<QLabel*>()) {
    // isVisibleTo() leaves out a label that is itself hidden, such as the counter of characters
    // left in an empty message dialog.
    if (label->isVisibleTo(&dialog)) texts.push_back(label->text().remove(u'&').toStdString());
  }
  return texts;
}

// What a screen reader calls the control: its label, through the label's buddy.
std::string accessible_name(QWidget* widget) {
  return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name).toStdString();
}

// The controls Tab visits, in order, from the first one.
std::vector<std::string> tab_order(QDialog& dialog) {
  std::vector<std::string> names;
  QWidget* first = nullptr;
  // The focus chain is a ring, so the walk ends when it comes back to the dialog or to the first
  // control it counted.
  for (QWidget* w = dialog.nextInFocusChain(); w != &dialog && w != first;
       w = w->nextInFocusChain()) {
    // Labels and other widgets without the Tab bit in their focus policy are part of the chain but
    // are no stop for the user.
    if (!(w->focusPolicy() & Qt::TabFocus)) continue;
    if (first == nullptr) first = w;
    names.push_back(w->objectName().toStdString());
  }
  return names;
}

// One row of the table: `ask` opens a dialog and blocks until it closes, `answer` acts on it
// meanwhile, and `result` is what `ask` must return, with nullopt for a dialog that was not
// confirmed.
struct NameDialogCase {
  std::string name;
  std::function<std::optional<std::string>(QWidget*)> ask;
  std::function<void(QDialog&)> answer;
  std::optional<std::string> result;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name instead of
// its raw bytes.
void PrintTo(const NameDialogCase& c, std::ostream* os) {
  *os << c.name;
}

class RelayClientNameDialog : public ::testing::TestWithParam<NameDialogCase> {};

TEST_P(RelayClientNameDialog, HandsOverWhatWasConfirmed) {
  QWidget owner;
  owner.show();
  // The answer is set up first, because the call below stays inside the modal dialog until
  // something closes it.
  answer_next_dialog(GetParam().answer);
  EXPECT_EQ(GetParam().ask(&owner), GetParam().result);
}

const auto kConnect = [](QWidget* owner) { return ask_server_address(owner); };
const auto kLogin = [](QWidget* owner) { return ask_login_name(owner); };

// The last argument names each test after its row, so row names must be unique and made of
// characters GoogleTest accepts in a test name.
INSTANTIATE_TEST_SUITE_P(
    Table, RelayClientNameDialog,
    ::testing::Values(NameDialogCase{"EnterTakesTheProposedAddress", kConnect,
                                     [](QDialog& d) {
                                       // Return in a line edit presses the dialog's default
                                       // button, which is OK.
                                       QTest::keyClick(edit(d, "serverAddress"), Qt::Key_Return);
                                     },
                                     "127.0.0.1"},
                      NameDialogCase{"DottedAddressOf15IsTakenWhole", kConnect,
                                     [](QDialog& d) {
                                       QLineEdit* e = edit(d, "serverAddress");
                                       // Without clearing, the typed address would be added to the
                                       // proposed one. The new one is 4 * 3 digits + 3 dots = 15
                                       // characters long.
                                       e->clear();
                                       QTest::keyClicks(e, "127.100.100.100");
                                       click(d, "ok");
                                     },
                                     "127.100.100.100"},
                      NameDialogCase{"HostNameStopsAt253", kConnect,
                                     [](QDialog& d) {
                                       QLineEdit* e = edit(d, "serverAddress");
                                       e->clear();
                                       // 250 letters and the 12 characters of the suffix make 262.
                                       // The field stops at 253, so three of the suffix, ".la",
                                       // get in.
                                       QTest::keyClicks(e, QString(250, QLatin1Char('h')) +
                                                               QStringLiteral(".lan.example"));
                                       click(d, "ok");
                                     },
                                     std::string(250, 'h') + ".la"},
                      NameDialogCase{"EscapeIsCancel", kConnect,
                                     [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); },
                                     std::nullopt},
                      NameDialogCase{"CancelButton", kLogin,
                                     [](QDialog& d) {
                                       // A name is typed before cancelling, so that nullopt shows
                                       // the text was dropped and not merely missing.
                                       QTest::keyClicks(edit(d, "loginName"), "alice");
                                       click(d, "cancel");
                                     },
                                     std::nullopt},
                      NameDialogCase{"CloseBoxIsNotOk", kLogin,
                                     [](QDialog& d) {
                                       QTest::keyClicks(edit(d, "loginName"), "alice");
                                       // Closing a QDialog rejects it, so run() does not see
                                       // Accepted.
                                       d.close();
                                     },
                                     std::nullopt},
                      NameDialogCase{"LongNameIsCutTo14", kLogin,
                                     [](QDialog& d) {
                                       // Twenty letters are typed and the field keeps the first
                                       // 14, a to n.
                                       QTest::keyClicks(edit(d, "loginName"),
                                                        "abcdefghijklmnopqrst");
                                       // Key_Enter is the keypad's key; it has to confirm just as
                                       // Key_Return does.
                                       QTest::keyClick(edit(d, "loginName"), Qt::Key_Enter);
                                     },
                                     "abcdefghijklmn"},
                      NameDialogCase{"BlanksAreHandedOverAsTyped", kLogin,
                                     [](QDialog& d) {
                                       // field_bytes() encodes and cuts but does not trim, so the
                                       // blanks on both sides come back.
                                       QTest::keyClicks(edit(d, "loginName"), "  bob ");
                                       click(d, "ok");
                                     },
                                     "  bob "}),
    [](const auto& row) { return row.param.name; });

TEST(RelayClientDialogs, CaptionsLabelsStartTextsAndTabOrder) {
  QWidget owner;
  owner.show();
  // The checks run inside the open dialog, and each answer ends by closing it so that the blocked
  // call returns. What that call returns does not matter here.
  answer_next_dialog([](QDialog& d) {
    EXPECT_EQ(d.windowTitle(), "Connect ...");
    EXPECT_THAT(labels(d), ::testing::ElementsAre("Server Address"));
    EXPECT_EQ(edit(d, "serverAddress")->text(), "127.0.0.1");
    // Tab order follows the order in which the controls are created, so moving add_buttons() ahead
    // of the edit in ask_name() would fail this.
    EXPECT_THAT(tab_order(d), ::testing::ElementsAre("serverAddress", "ok", "cancel"));
    EXPECT_EQ(accessible_name(edit(d, "serverAddress")), "Server Address");
    EXPECT_EQ(platform::unnamedControls(&d), QStringList());
    d.close();
  });
  ask_server_address(&owner);

  answer_next_dialog([](QDialog& d) {
    EXPECT_EQ(d.windowTitle(), "Login ...");
    EXPECT_THAT(labels(d), ::testing::ElementsAre("Your Login Identity"));
    EXPECT_EQ(edit(d, "loginName")->text(), "");
    EXPECT_THAT(tab_order(d), ::testing::ElementsAre("loginName", "ok", "cancel"));
    EXPECT_EQ(accessible_name(edit(d, "loginName")), "Your Login Identity");
    d.close();
  });
  ask_login_name(&owner);

  answer_next_dialog([](QDialog& d) {
    EXPECT_EQ(d.windowTitle(), "Send Message ...");
    EXPECT_EQ(accessible_name(edit(d, "recipient")), "Recipient Name");
    EXPECT_EQ(accessible_name(d.findChild<QPlainTextEdit*>("messageText")), "Message Text");
    EXPECT_EQ(platform::unnamedControls(&d), QStringList());
    // Alt and the underlined letter lead to the field (keys reach the active window only).
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    // The M comes from the "&Message Text" label, whose buddy is the text field; R works the same
    // way for the recipient.
    QTest::keyClick(&d, 'M', Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), d.findChild<QPlainTextEdit*>("messageText"));
    QTest::keyClick(&d, 'R', Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), edit(d, "recipient"));
    // The counter label exists in this dialog too, but it is hidden while the text is empty and so
    // is not listed.
    EXPECT_THAT(labels(d), ::testing::UnorderedElementsAre("Recipient Name", "Message Text"));
    EXPECT_THAT(tab_order(d), ::testing::ElementsAre("recipient", "messageText", "ok", "cancel"));
    d.close();
  });
  ask_message(&owner);
}

// The choice of TLS: under the address, named for a screen reader and reached with Alt+T, opening
// as it was chosen last and handed back only when the dialog is confirmed.
TEST(RelayClientDialogs, ConnectOffersASecureConnectionAndHandsTheChoiceBack) {
  QWidget owner;
  owner.show();
  // `before` is the value passed in through the `secure` pointer and `after` is what must be there
  // once the dialog has closed.
  struct Case {
    const char* what;
    bool before;
    std::function<void(QDialog&)> answer;
    bool after;
  };
  // The answers below capture this lambda by reference, so it has to outlive the loop that runs
  // them.
  const auto secure = [](QDialog& d) { return d.findChild<QCheckBox*>("secureConnection"); };
  const Case cases[] = {
      {"ticked with Alt+T and confirmed", false,
       [&](QDialog& d) {
         EXPECT_EQ(secure(d)->text().remove(QLatin1Char('&')), "Secure connection (TLS)");
         EXPECT_FALSE(secure(d)->isChecked());
         EXPECT_THAT(tab_order(d),
                     ::testing::ElementsAre("serverAddress", "secureConnection", "ok", "cancel"));
         EXPECT_EQ(platform::unnamedControls(&d), QStringList());
         d.activateWindow();
         ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
         QTest::keyClick(&d, 'T', Qt::AltModifier);
         // The box is pressed as a click is shown, a moment long.
         EXPECT_TRUE(QTest::qWaitFor([&] { return secure(d)->isChecked(); }, 2000));
         // Confirming is what makes ask_name() write the box's state back.
         QTest::keyClick(edit(d, "serverAddress"), Qt::Key_Return);
       },
       true},
      {"opens ticked, unticked and confirmed", true,
       [&](QDialog& d) {
         EXPECT_TRUE(secure(d)->isChecked());
         secure(d)->setChecked(false);
         click(d, "ok");
       },
       false},
      {"unticked, then cancelled", true,
       [&](QDialog& d) {
         // The box does change here, but ask_name() returns on a cancelled dialog before it writes
         // to the pointer, so the caller's true remains.
         secure(d)->setChecked(false);
         click(d, "cancel");
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh variable for each row, since the dialog both reads and writes it.
    bool chosen = c.before;
    answer_next_dialog(c.answer);
    ask_server_address(&owner, "127.0.0.1", &chosen);
    EXPECT_EQ(chosen, c.after);
  }
}

TEST(RelayClientDialogs, EveryShowingStartsAfresh) {
  QWidget owner;
  owner.show();
  answer_next_dialog([](QDialog& d) {
    edit(d, "serverAddress")->setText("10.0.0.1");
    click(d, "ok");
  });
  // ask_name() builds its dialog as a local, so neither the edited text nor the accepted result
  // can reach the next call.
  EXPECT_EQ(ask_server_address(&owner), "10.0.0.1");
  // The address last used is not remembered, and closing after an earlier OK is not OK.
  answer_next_dialog([](QDialog& d) {
    EXPECT_EQ(edit(d, "serverAddress")->text(), "127.0.0.1");
    d.close();
  });
  EXPECT_EQ(ask_server_address(&owner), std::nullopt);
}

TEST(RelayClientDialogs, MessageTextTakesLineBreaksWithCtrlEnterAndConfirmsWithEnter) {
  QWidget owner;
  owner.show();
  answer_next_dialog([](QDialog& d) {
    QTest::keyClicks(edit(d, "recipient"), " bob");
    QPlainTextEdit* text = message_text(d);
    QTest::keyClicks(text, "first");
    // Ctrl+Return is taken by the key filter, which inserts the break itself; the plain Return
    // further down makes the same filter accept the dialog.
    QTest::keyClick(text, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(text, "second");
    QTest::keyClick(text, Qt::Key_Return);
  });
  const std::optional<MessageRequest> request = ask_message(&owner);
  ASSERT_TRUE(request.has_value());
  // The leading blank is kept, as in the login name.
  EXPECT_EQ(request->recipient, " bob");
  // The field held a single LF; ask_message() widened it on the way out.
  EXPECT_EQ(request->text, "first\r\nsecond");
}

TEST(RelayClientDialogs, MessageTextIsCutTo4094Characters) {
  QWidget owner;
  owner.show();
  answer_next_dialog([](QDialog& d) {
    edit(d, "recipient")->setText("bob");
    // Setting the text from code is neither typing nor pasting, yet the result must still end at
    // 4094 bytes.
    message_text(d)->setPlainText(QString(5000, QLatin1Char('x')));
    click(d, "ok");
  });
  const std::optional<MessageRequest> request = ask_message(&owner);
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->text, std::string(4094, 'x'));
}

// What the message field shows is what goes out: typing stops at the limit, a paste inserts the
// part that fits, and a line break counts twice (it goes out as CR LF).
TEST(RelayClientDialogs, MessageTextHoldsNoMoreThanIsSent) {
  // `start` is put in before `act` runs. `left` stays empty for rows in which the counter must be
  // hidden.
  struct Case {
    const char* what;
    QString start;  // already in the field
    std::function<void(QPlainTextEdit*)> act;
    std::string sent;
    QString left;  // the counter, when shown
  };
  const QString full(4094, QLatin1Char('x'));
  const auto paste = [](const QString& text) {
    // The text is captured by value because the inner lambda runs long after paste() has returned.
    return [text](QPlainTextEdit* field) {
      QGuiApplication::clipboard()->setText(text);
      // setPlainText() leaves the caret at the start, so it is moved before anything is inserted.
      field->moveCursor(QTextCursor::End);
      QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    };
  };
  const auto type = [](const char* keys) {
    return [keys](QPlainTextEdit* field) {
      field->moveCursor(QTextCursor::End);
      QTest::keyClicks(field, keys);
    };
  };
  // The sizes sit right at the limit. For the pasted lines, 4088 + "ab" 2 + break 2 + "cd" 2 =
  // 4094, so the next break and "ef" stay out. For the shown counter, 3800 + 2 leaves 4094 - 3802
  // = 292, which is below 300; "hello" leaves 4089, and the counter stays hidden.
  const Case cases[] = {
      {"PasteOf4750Keeps4094", {}, paste(QString(4750, QLatin1Char('y'))), std::string(4094, 'y'),
       "0 characters left"},
      {"TypingAtTheLimitDoesNothing", full, type("abc"), std::string(4094, 'x'),
       "0 characters left"},
      {"TypingUpToTheLimit", full.left(4092), type("abcd"), std::string(4092, 'x') + "ab",
       "0 characters left"},
      {"LineBreakCountsTwice", full.left(4093),
       [](QPlainTextEdit* field) {
         field->moveCursor(QTextCursor::End);
         // One byte is free and a break needs two, so it is refused; the "z" after it needs one
         // and fills the field to 4094.
         QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
         QTest::keyClicks(field, "z");
       },
       std::string(4093, 'x') + "z", "0 characters left"},
      {"PastedLinesGoInWhileTheyFit", full.left(4088), paste("ab\ncd\nef"),
       std::string(4088, 'x') + "ab\r\ncd", "0 characters left"},
      {"PasteInTheMiddleKeepsTheTextAfterIt", QStringLiteral("end"),
       [](QPlainTextEdit* field) {
         QGuiApplication::clipboard()->setText(QString(5000, QLatin1Char('y')));
         // Pasting at the start must not push out what follows: "end" takes 3 bytes, so 4094 - 3 =
         // 4091 of the 5000 letters go in.
         field->moveCursor(QTextCursor::Start);
         QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
       },
       std::string(4091, 'y') + "end", "0 characters left"},
      {"CounterHiddenFarFromTheLimit", {}, type("hello"), "hello", {}},
      {"CounterShownNearTheLimit", full.left(3800), type("ab"), std::string(3800, 'x') + "ab",
       "292 characters left"},
  };
  QWidget owner;
  owner.show();
  for (const Case& c : cases) {
    // Filled from inside the dialog and compared after it has closed, when its widgets are gone.
    // It stays empty if the counter is hidden.
    QString shown_left;
    answer_next_dialog([&](QDialog& d) {
      edit(d, "recipient")->setText("bob");
      QPlainTextEdit* text = message_text(d);
      // This replaces the whole text, so it has to come before the action under test.
      text->setPlainText(c.start);
      c.act(text);
      auto* left = d.findChild<QLabel*>(QStringLiteral("charactersLeft"));
      if (left->isVisibleTo(&d)) shown_left = left->text();
      click(d, "ok");
    });
    const std::optional<MessageRequest> request = ask_message(&owner);
    ASSERT_TRUE(request.has_value()) << c.what;
    EXPECT_EQ(request->text.size(), c.sent.size()) << c.what;
    // Compared with == inside EXPECT_TRUE so that a failure does not print thousands of
    // characters; the size check above already tells how far off it is.
    EXPECT_TRUE(request->text == c.sent) << c.what;
    EXPECT_EQ(shown_left, c.left) << c.what;
  }
}

TEST(RelayClientDialogs, NameFieldsTakeWhatFitsFromAPaste) {
  QWidget owner;
  owner.show();
  answer_next_dialog([](QDialog& d) {
    QLineEdit* name = edit(d, "loginName");
    QGuiApplication::clipboard()->setText(QStringLiteral("abcdefghijklmnopqrst"));
    QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
    // The paste is cut to its first 14 characters and not refused as a whole.
    EXPECT_EQ(name->text(), "abcdefghijklmn");
    click(d, "ok");
  });
  EXPECT_EQ(ask_login_name(&owner), "abcdefghijklmn");
}

TEST(RelayClientDialogs, SendMessageOpensWithTheDraft) {
  QWidget owner;
  owner.show();
  answer_next_dialog([](QDialog& d) {
    EXPECT_EQ(edit(d, "recipient")->text(), "bob");
    // The draft's CR LF becomes one LF in the field, or the break would be widened again on the
    // way out.
    EXPECT_EQ(message_text(d)->toPlainText(), "first\nsecond");
    // With the recipient kept, the text is where typing goes on.
    EXPECT_EQ(d.focusWidget(), message_text(d));
    // The caret opens at the end of the draft, so the mark lands after "second" without being
    // moved there.
    QTest::keyClicks(message_text(d), "!");
    click(d, "ok");
  });
  const std::optional<MessageRequest> request =
      ask_message(&owner, MessageRequest{"bob", "first\r\nsecond"});
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(*request, (MessageRequest{"bob", "first\r\nsecond!"}));
}

TEST(RelayClientDialogs, SendMessageEscapeIsCancel) {
  QWidget owner;
  owner.show();
  answer_next_dialog([](QDialog& d) {
    edit(d, "recipient")->setText("bob");
    message_text(d)->setPlainText("hi");
    // Both fields are filled first, so an empty result means that Escape discarded them.
    QTest::keyClick(&d, Qt::Key_Escape);
  });
  EXPECT_FALSE(ask_message(&owner).has_value());
}

// Characters without a byte never become '?': a key does nothing, a paste is refused.
TEST(RelayClientDialogs, CharactersWithoutAByteAreRefused) {
  QWidget owner;
  owner.show();
  answer_next_dialog([](QDialog& d) {
    for (QChar ch : QString::fromUtf8("b\u00F6b")) {
      // The character is sent as the event's text with no key code of its own, so the field's
      // guard judges the text alone.
      QTest::sendKeyEvent(QTest::Click, edit(d, "recipient"), Qt::Key_unknown, QString(ch),
                          Qt::NoModifier);
    }
    QPlainTextEdit* text = message_text(d);
    QTest::keyClicks(text, "hi ");
    QGuiApplication::clipboard()->setText(QString::fromUtf8("\u00FCber"));
    // The paste goes to the text field, so it takes the focus from the recipient first.
    text->setFocus();
    QTest::keyClick(text, Qt::Key_V, Qt::ControlModifier);
    click(d, "ok");
  });
  // Clears messages left by earlier tests, so the count below covers this dialog alone. It must
  // come before ask_message(), during which the answer runs.
  platform::takeShownMessages();
  const std::optional<MessageRequest> request = ask_message(&owner);
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->recipient, "bb");
  EXPECT_EQ(request->text, "hi ");
  // Lets queued events run before the shown messages are collected.
  QCoreApplication::processEvents();
  const auto shown = platform::takeShownMessages();
  // One message for two refusals: the paste is explained, while the refused key in the recipient
  // passes without a word.
  ASSERT_EQ(shown.size(), 1u);
  // U+00FC is the first letter of the pasted word; the explanation must name the character that
  // was refused.
  EXPECT_NE(shown[0].text.find("(U+00FC)"), std::string::npos) << shown[0].text;
}

}  // namespace
}  // namespace relay::client
