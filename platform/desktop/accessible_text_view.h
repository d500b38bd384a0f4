#pragma once
// What a screen reader reads in a text view that paints its own rows: the view describes its
// lines through AccessibleTextSource, and one accessible interface (Qt's text interface over a
// widget) answers for every such view. Offsets count the UTF-16 units of the text as shown, with
// one "\n" between lines, as QString does; text is produced for the range asked only, a line or a
// word at a time, never the whole text per call. Offsets beyond int's range cannot be reached.

#include <QString>
#include <QtGlobal>

class QAccessibleEvent;
class QWidget;

namespace platform {

class AccessibleTextSource {
 public:
  // Lines as shown; none for an empty text.
  virtual int accessibleLineCount() const = 0;
  virtual QString accessibleLineText(int line) const = 0;
  // The length of accessibleLineText(line), found without building that text where possible.
  virtual qint64 accessibleLineLength(int line) const = 0;
  // The offset where `line` starts (0 for the first).
  virtual qint64 accessibleLineStart(int line) const = 0;
  // The line holding `offset` (an offset on a line's closing "\n" belongs to that line).
  virtual int accessibleLineAt(qint64 offset) const = 0;

  virtual qint64 accessibleCaret() const = 0;
  // The selection as [start, end); start == end when nothing is selected.
  virtual void accessibleSelection(qint64* start, qint64* end) const = 0;
  // The caret moves to `end`; a view without a caret of its own may keep the nearest it has.
  virtual void accessibleSelect(qint64 start, qint64 end) = 0;
  virtual bool accessibleReadOnly() const = 0;
  // Scrolls `line` into view.
  virtual void accessibleShowLine(int line) = 0;
  // The name a reader gives the view when its window sets none.
  virtual QString accessibleDefaultName() const = 0;

 protected:
  ~AccessibleTextSource() = default;
};

// Lets every widget that is also an AccessibleTextSource answer a screen reader through it. Each
// such view calls this when it is made; calls after the first do nothing.
void installAccessibleTextViews();

// Whether anything listens for what the views tell of their changes: a screen reader through
// the platform (QAccessible::isActive()), or a listener in this process. The views tell nothing,
// and build no text for it, while nothing listens.
bool readerListening();
// Tells `event` to the platform's reader and to the listener in this process, if any.
void tellReader(QAccessibleEvent& event);
// The listener in this process (the tests': Qt passes no events on while the platform has no
// reader); nullptr for none.
using InProcessListener = void (*)(QAccessibleEvent* event);
void setInProcessListener(InProcessListener listener);

// The name of the tab page that holds `widget` (without its mnemonic mark), or nothing when no
// tab widget holds it.
QString enclosingTabName(const QWidget* widget);

}  // namespace platform
