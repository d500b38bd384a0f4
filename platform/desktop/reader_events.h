#pragma once
// For the window tests: what a screen reader is told while a ReaderEvents lives. It listens to
// the text views in this process (accessible_text_view.h) and keeps their text events in order.

#include <QAccessible>
#include <QString>
#include <vector>

namespace platform {

struct ReaderEvent {
  QAccessible::Event type;
  const QObject* object;
  int position;  // where text changed, the caret, or the selection's start
  int end;       // the selection's end
  QString removed;
  QString inserted;
};

class ReaderEvents {
 public:
  ReaderEvents();
  ~ReaderEvents();
  ReaderEvents(const ReaderEvents&) = delete;
  ReaderEvents& operator=(const ReaderEvents&) = delete;

  // The events kept since the last call.
  std::vector<ReaderEvent> take();
  // Applies the text changes kept since the last call to `text`, as a reader keeping its own
  // copy would; the other events are passed over.
  void apply(QString& text);
};

// What a reader misreads in `text`, which should read as `expected`: its character count, its
// whole text, and the line (with its closing "\n") found at each offset. Empty when all is read
// right.
QString firstMisread(QAccessibleTextInterface* text, const QString& expected);

}  // namespace platform
