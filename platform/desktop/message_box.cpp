/*
 * Shows messages and yes-or-no questions as modal boxes, or writes them to standard error where no
 * box can be shown. showErrorBox builds its text and goes through showMessage, which decodes to
 * Unicode and hands over to showUnicodeMessage; askToGoOn takes a path of its own. Both ends
 * record the message first while keeping is on, in a list shared by the whole process.
 */
#include "message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>

#include "app_startup.h"
#include "nonblocking_output.h"
#include "single_byte_codec.h"
#include "terminal_text.h"

namespace platform {
namespace {

std::vector<ShownMessage>& shownMessages() {
  static std::vector<ShownMessage> messages;
  return messages;
}

bool keepingShownMessages = false;

// A server reports its peers' failures as boxes: a standard error that nobody reads must not
// stop it, so what the error output cannot take at once is dropped.
void writeWithoutWaiting(std::string_view line) {
  // Empties stdio's buffer first, so that text printed earlier is not overtaken by the direct
  // writes to the descriptor.
  std::fflush(stderr);
  NonBlockingOutput errors(STDERR_FILENO);
  while (!line.empty()) {
    const ByteOutput::Result result = errors.write_some(line);
    if (result.status != ByteOutput::Status::Taken) return;
    // A write may take only part of the line; the loop then offers the rest.
    line.remove_prefix(result.taken);
  }
}

QMessageBox::Icon iconFor(MessageKind kind) {
  switch (kind) {
    case MessageKind::Information: return QMessageBox::Information;
    case MessageKind::Warning: return QMessageBox::Warning;
    case MessageKind::Error: return QMessageBox::Critical;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

bool isOffscreen() {
  return QGuiApplication::platformName() == QLatin1String("offscreen");
}

void showMessage(QWidget* parent, MessageKind kind, std::string_view caption,
                 std::string_view text) {
  showUnicodeMessage(parent, kind, decodeSingleByte(caption), decodeSingleByte(text));
}

void showUnicodeMessage(QWidget* parent, MessageKind kind, const QString& caption,
                        const QString& text) {
  // Recorded before the choice between box and terminal, so a test sees the message either way.
  if (keepingShownMessages) {
    shownMessages().push_back({kind, encodeSingleByte(caption), encodeSingleByte(text)});
  }
  watchTerminationSignals();
  // The test for an application comes first, so the platform's name is asked for only when one
  // exists.
  if (qApp == nullptr || isOffscreen() || terminationRequested()) {
    // Nobody sees a box here, or nobody is to wait for one: the terminal gets its text instead.
    writeWithoutWaiting(
        terminalMessageText(caption + QStringLiteral(": ") + text + QLatin1Char('\n')));
    return;
  }
  QMessageBox box(iconFor(kind), caption, text, QMessageBox::Ok, parent);
  box.exec();
  // Ended by SIGINT or SIGTERM rather than read: the terminal still learns what it said.
  if (terminationRequested()) {
    writeWithoutWaiting(
        terminalMessageText(caption + QStringLiteral(": ") + text + QLatin1Char('\n')));
  }
}

void showErrorBox(QWidget* parent, std::string_view errorText) {
  showErrorBox(parent, errorText, {});
}

void showErrorBox(QWidget* parent, std::string_view errorText, std::string_view reason) {
  std::string text(errorText);
  text += '.';
  // "Cannot save" with the reason "Disk full" becomes "Cannot save." and "Disk full" on a second
  // line; an empty reason adds no line.
  if (!reason.empty()) text.append("\n").append(reason);
  const QString appName = QCoreApplication::applicationName();
  showMessage(parent, MessageKind::Error, encodeSingleByte(appName), text);
}

namespace {

QuestionAnswerer& questionAnswerer() {
  static QuestionAnswerer answerer;
  return answerer;
}

}  // namespace

void setQuestionAnswerer(QuestionAnswerer answerer) {
  questionAnswerer() = std::move(answerer);
}

bool askToGoOn(QWidget* parent, const QString& caption, const QString& text, bool unanswered) {
  if (keepingShownMessages) {
    shownMessages().push_back(
        {MessageKind::Warning, encodeSingleByte(caption), encodeSingleByte(text)});
  }
  // Asked before the offscreen check, so a test run without a display gets the answerer's reply
  // and not `unanswered`.
  if (questionAnswerer()) return questionAnswerer()(text);
  if (qApp == nullptr || isOffscreen()) {
    writeWithoutWaiting(
        terminalMessageText(caption + QStringLiteral(": ") + text + QLatin1Char('\n')));
    return unanswered;
  }
  QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
  box.setDefaultButton(QMessageBox::No);
  // Anything but Yes counts as no, including a box closed without a click on either button.
  return box.exec() == QMessageBox::Yes;
}

void keepShownMessages(bool keep) {
  keepingShownMessages = keep;
  // Switching off also discards what was recorded, so messages must be taken before that.
  if (!keep) shownMessages().clear();
}

std::vector<ShownMessage> takeShownMessages() {
  std::vector<ShownMessage> taken;
  // The swap leaves the shared list empty, so a message is handed out once.
  taken.swap(shownMessages());
  return taken;
}

}  // namespace platform
