#pragma once
// Message boxes of the kit. On the offscreen platform, or before any application exists,
// nothing waits for a click: the box is not shown, and its caption and text go to standard error
// (UTF-8), so a tool run without a display still tells its user what went wrong. The same goes
// for a box that SIGINT or SIGTERM ended, and for every box after such a signal: none waits.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QString;
class QWidget;

namespace platform {

enum class MessageKind { Information, Warning, Error };

struct ShownMessage {
  MessageKind kind;
  std::string caption;  // single-byte text, as the tool passed it; a character that has
  std::string text;     // no byte (only in messages that name one) is recorded as '?'
};

// Caption and text are the kit's single-byte text; the box decodes them for display.
void showMessage(QWidget* parent, MessageKind kind, std::string_view caption,
                 std::string_view text);
// The same for text that is already Unicode, such as a message that names a character
// without a byte.
void showUnicodeMessage(QWidget* parent, MessageKind kind, const QString& caption,
                        const QString& text);

// The standard error box of the form-based tools: the error text followed by a full stop,
// under the application's name.
void showErrorBox(QWidget* parent, std::string_view errorText);
// The same with the system's reason for the error ("No space left on device") as a line of its
// own after it, when there is one.
void showErrorBox(QWidget* parent, std::string_view errorText, std::string_view reason);

// A warning that asks whether to go on, with Yes and No buttons (No the default, so a hurried
// Enter does not go on); true for Yes. It is recorded as a shown warning. Where no box can be
// shown it goes to standard error and the answer is `unanswered`; a provider set by a test
// answers instead.
bool askToGoOn(QWidget* parent, const QString& caption, const QString& text, bool unanswered);
using QuestionAnswerer = std::function<bool(const QString& text)>;
// Replaces the box (tests); an empty answerer brings the box back.
void setQuestionAnswerer(QuestionAnswerer answerer);

// Every message shown since the last call, oldest first, while keeping is on; for tests. A
// running program keeps none, so a peer that makes a server report errors cannot grow it.
void keepShownMessages(bool keep);
std::vector<ShownMessage> takeShownMessages();

bool isOffscreen();

}  // namespace platform
