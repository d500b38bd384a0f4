#pragma once
// Message boxes of the kit. Every box's caption and text also go to standard error, so a tool
// run from a terminal or without a display still tells its user what went wrong. On the
// offscreen platform nothing waits for a click: the box is not shown.

#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace platform {

enum class MessageKind { Information, Warning, Error };

struct ShownMessage {
  MessageKind kind;
  std::string caption;  // single-byte text, as the tool passed it
  std::string text;
};

// Caption and text are the kit's single-byte text; the box decodes them for display.
void showMessage(QWidget* parent, MessageKind kind, std::string_view caption,
                 std::string_view text);

// The standard error box of the form-based tools: the error text followed by a full stop,
// under the application's name.
void showErrorBox(QWidget* parent, std::string_view errorText);

// Every message shown since the last call, oldest first, while keeping is on; for tests. A
// running program keeps none, so a peer that makes a server report errors cannot grow it.
void keepShownMessages(bool keep);
std::vector<ShownMessage> takeShownMessages();

bool isOffscreen();

}  // namespace platform
