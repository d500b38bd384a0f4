/*
 * Answers a screen reader's questions about a self-painted view by turning text offsets into lines
 * of its AccessibleTextSource. Qt hands objects to the factory, which makes an interface for those
 * that are both a widget and such a source. The interface keeps no text, so its answers follow the
 * view's current lines, and the piece queries share one boundary search and one range builder.
 * Changes travel the other way, from the view through tellReader(). The factory has to be
 * installed before Qt is first asked for a view's interface, because Qt caches the interface it
 * gets for an object.
 */
#include "accessible_text_view.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QTabWidget>
#include <QTextBoundaryFinder>
#include <QWidget>
#include <algorithm>
#include <climits>

namespace platform {

namespace {

// Offsets are 64-bit inside and int in Qt's interface. Saturating keeps 3,000,000,000 from
// wrapping to a negative number: it becomes 2,147,483,647, and anything below zero becomes 0.
int toInt(qint64 value) {
  return static_cast<int>(std::clamp<qint64>(value, 0, INT_MAX));
}

// A widget that paints its own rows, read through what it tells of its lines.
class AccessibleTextView : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  AccessibleTextView(QWidget* widget, AccessibleTextSource& source)
      : QAccessibleWidget(widget, QAccessible::EditableText), source_(source) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    // The cast is needed before the pointer turns into void*: the two bases lie at different
    // addresses in the object, and the caller casts back to the text interface without knowing
    // that.
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  // The window's name for the view wins; the whole text is never a name or a value.
  QString text(QAccessible::Text type) const override {
    if (type == QAccessible::Value) return {};
    QString text = QAccessibleWidget::text(type);
    if (type == QAccessible::Name && text.isEmpty()) text = source_.accessibleDefaultName();
    return text;
  }

  // The role is EditableText even for a view that takes no input, so these flags are what tells a
  // reader whether the text can be changed.
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = source_.accessibleReadOnly();
    state.editable = !state.readOnly;
    state.multiLine = true;
    state.selectableText = true;
    return state;
  }

  void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = 0;
    qint64 start = 0;
    qint64 end = 0;
    source_.accessibleSelection(&start, &end);
    // There is one selection at most, with index 0. Another index or an empty selection leaves
    // both offsets at 0.
    if (selectionIndex != 0 || start == end) return;
    *startOffset = toInt(start);
    *endOffset = toInt(end);
  }
  int selectionCount() const override {
    qint64 start = 0;
    qint64 end = 0;
    source_.accessibleSelection(&start, &end);
    return start != end ? 1 : 0;
  }
  void addSelection(int startOffset, int endOffset) override {
    setSelection(0, startOffset, endOffset);
  }
  void removeSelection(int selectionIndex) override {
    if (selectionIndex != 0) return;
    // Selecting from the caret to the caret drops the selection without moving the caret.
    const qint64 caret = source_.accessibleCaret();
    source_.accessibleSelect(caret, caret);
  }
  void setSelection(int selectionIndex, int startOffset, int endOffset) override {
    // The two ends are clamped but not sorted. The caret goes to the second, so a selection from 6
    // to 2 leaves it at 2.
    if (selectionIndex == 0) source_.accessibleSelect(within(startOffset), within(endOffset));
  }

  int cursorPosition() const override { return toInt(source_.accessibleCaret()); }
  void setCursorPosition(int position) override {
    source_.accessibleSelect(within(position), within(position));
  }

  int characterCount() const override { return toInt(count()); }

  QString text(int startOffset, int endOffset) const override {
    const qint64 total = count();
    const qint64 from = std::clamp<qint64>(startOffset, 0, total);
    // A negative end means the end of the text. The lower bound is `from`, so a reversed range
    // such as 5 to 3 becomes 5 to 5 and gives an empty string.
    const qint64 to = endOffset < 0 ? total : std::clamp<qint64>(endOffset, from, total);
    return range(from, to);
  }

  QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                       int* endOffset) const override {
    qint64 start = 0;
    qint64 end = 0;
    if (!pieceAt(offset, type, &start, &end)) return none(startOffset, endOffset);
    return found(start, end, startOffset, endOffset);
  }
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                           int* endOffset) const override {
    qint64 start = 0;
    qint64 end = 0;
    // Takes the piece at the offset, then the one holding the unit just before it. In "alpha
    // beta", offset 7 finds "beta" at [6, 10), and offset 5 then gives the space at [5, 6). The
    // test for 0 must come before the second call, which would otherwise pass -1 and be answered
    // for the end of the text.
    if (!pieceAt(offset, type, &start, &end) || start == 0 ||
        !pieceAt(start - 1, type, &start, &end)) {
      return none(startOffset, endOffset);
    }
    return found(start, end, startOffset, endOffset);
  }
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                          int* endOffset) const override {
    qint64 start = 0;
    qint64 end = 0;
    // The next piece starts where this one ends, since ends are exclusive. A piece that reaches
    // the end of the text has none after it.
    if (!pieceAt(offset, type, &start, &end) || end >= count() ||
        !pieceAt(end, type, &start, &end)) {
      return none(startOffset, endOffset);
    }
    return found(start, end, startOffset, endOffset);
  }

  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int startIndex, int) override {
    // An empty text has no line to look up or show.
    if (source_.accessibleLineCount() > 0) {
      source_.accessibleShowLine(source_.accessibleLineAt(within(startIndex)));
    }
  }
  // No attributes: the whole text is one run.
  QString attributes(int, int* startOffset, int* endOffset) const override {
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
  }

 private:
  qint64 count() const {
    const int lines = source_.accessibleLineCount();
    if (lines == 0) return 0;
    // The last line has no closing "\n", so its start plus its length is the whole count.
    return source_.accessibleLineStart(lines - 1) + source_.accessibleLineLength(lines - 1);
  }
  qint64 within(int offset) const { return std::clamp<qint64>(offset, 0, count()); }

  // The text of [from, to), built a line at a time from the first line it touches.
  QString range(qint64 from, qint64 to) const {
    QString text;
    const int lines = source_.accessibleLineCount();
    if (from >= to || lines == 0) return text;
    int line = source_.accessibleLineAt(from);
    qint64 start = source_.accessibleLineStart(line);
    // Offsets 6 to 12 of "first line", an empty line and a third line: the first gives "line" and
    // the "\n" at 10, the empty one only the "\n" at 11, and the next start, 12, ends the loop.
    for (; line < lines && start < to; ++line) {
      const qint64 length = source_.accessibleLineLength(line);
      const qint64 first = std::max(from, start) - start;
      const qint64 last = std::min(to, start + length) - start;
      // The line's text is fetched only when some of it is wanted, not for a range that touches
      // just its "\n".
      if (last > first) text += source_.accessibleLineText(line).mid(first, last - first);
      const qint64 newline = start + length;
      if (line + 1 < lines && newline >= from && newline < to) text += QLatin1Char('\n');
      start = newline + 1;
    }
    return text;
  }

  // The piece of the given kind that holds `offset` (-1 for the end), as [start, end). Lines
  // and paragraphs take their closing "\n"; words and sentences are found within their line.
  bool pieceAt(qint64 offset, QAccessible::TextBoundaryType type, qint64* start,
               qint64* end) const {
    const qint64 total = count();
    if (offset == -1) offset = total;
    // The offset just past the last unit is accepted, as a caret can stand there. Character
    // queries refuse it below.
    if (offset < 0 || offset > total || total == 0) return false;
    switch (type) {
      case QAccessible::NoBoundary:
        *start = 0;
        *end = total;
        return true;
      case QAccessible::CharBoundary: {
        if (offset == total) return false;
        // Two units suffice to recognise a surrogate pair, which must be returned whole. At the
        // last unit the string has one, hence the size test.
        const QString pair = range(offset, std::min(total, offset + 2));
        *start = offset;
        *end = offset + (pair.size() == 2 && pair[0].isHighSurrogate() ? 2 : 1);
        return true;
      }
      case QAccessible::LineBoundary:
      case QAccessible::ParagraphBoundary: {
        const int line = source_.accessibleLineAt(offset);
        *start = source_.accessibleLineStart(line);
        *end = *start + source_.accessibleLineLength(line) +
               (line + 1 < source_.accessibleLineCount() ? 1 : 0);
        return true;
      }
      case QAccessible::WordBoundary:
      case QAccessible::SentenceBoundary: {
        // No word starts at the end of the text, so a caret there gets the last piece. The total
        // is above zero here, so the offset stays valid.
        if (offset == total) --offset;
        const int line = source_.accessibleLineAt(offset);
        const qint64 lineStart = source_.accessibleLineStart(line);
        QString shown = source_.accessibleLineText(line);
        // Without the "\n", an offset on the line's end would lie outside any piece of the
        // searched string.
        if (line + 1 < source_.accessibleLineCount()) shown += QLatin1Char('\n');
        QTextBoundaryFinder finder(type == QAccessible::WordBoundary
                                       ? QTextBoundaryFinder::Word
                                       : QTextBoundaryFinder::Sentence,
                                   shown);
        finder.setPosition(offset - lineStart);
        // Moves back only from inside a piece; on a boundary that would pick the piece before. In
        // "alpha beta", position 7 goes back to 6, and the next boundary is 10.
        if (!finder.isAtBoundary()) finder.toPreviousBoundary();
        const qsizetype first = std::max<qsizetype>(0, finder.position());
        // This moves the finder, so the start has to be read first. It returns -1 when no boundary
        // follows, and the string's end is used then.
        const qsizetype next = finder.toNextBoundary();
        *start = lineStart + first;
        *end = lineStart + (next < 0 ? shown.size() : next);
        return true;
      }
    }
    return false;
  }

  QString found(qint64 start, qint64 end, int* startOffset, int* endOffset) const {
    *startOffset = toInt(start);
    *endOffset = toInt(end);
    return range(start, end);
  }
  static QString none(int* startOffset, int* endOffset) {
    *startOffset = *endOffset = -1;
    return {};
  }

  // The same object as the widget, seen through its other base; not owned.
  AccessibleTextSource& source_;
};

QAccessibleInterface* textViewFactory(const QString&, QObject* object) {
  if (object == nullptr || !object->isWidgetType()) return nullptr;
  // AccessibleTextSource is no QObject, so qobject_cast cannot reach it. Returning nullptr lets Qt
  // go on to its other factories.
  auto* source = dynamic_cast<AccessibleTextSource*>(object);
  if (source == nullptr) return nullptr;
  return new AccessibleTextView(static_cast<QWidget*>(object), *source);
}

InProcessListener inProcessListener = nullptr;

}  // namespace

bool readerListening() {
  return inProcessListener != nullptr || QAccessible::isActive();
}

void tellReader(QAccessibleEvent& event) {
  // The listener is called directly, whether or not Qt passes the event on. The event stays the
  // caller's, so a listener must not keep the pointer after it returns.
  if (inProcessListener != nullptr) inProcessListener(&event);
  QAccessible::updateAccessibility(&event);
}

void setInProcessListener(InProcessListener listener) {
  inProcessListener = listener;
}

void installAccessibleTextViews() {
  // A function's static is initialised once, so later calls skip the install; the comma expression
  // only supplies a value to store.
  static const bool installed = (QAccessible::installFactory(textViewFactory), true);
  Q_UNUSED(installed);
}

QString enclosingTabName(const QWidget* widget) {
  // QTabWidget keeps its pages in an inner stack, so a page's grandparent is the tab widget.
  // Walking upwards makes the innermost tab widget win. A tab bar's own buttons have that
  // grandparent too, but indexOf() gives -1 for them and the walk goes on.
  for (const QWidget* page = widget; page != nullptr; page = page->parentWidget()) {
    const QWidget* stack = page->parentWidget();
    const auto* tabs =
        qobject_cast<const QTabWidget*>(stack != nullptr ? stack->parentWidget() : nullptr);
    const int index = tabs != nullptr ? tabs->indexOf(const_cast<QWidget*>(page)) : -1;
    if (index < 0) continue;
    QString name = tabs->tabText(index);
    for (qsizetype i = 0; i < name.size(); ++i) {
      // After the removal the next character moves to `i` and the loop steps over it, which is how
      // the second "&" of a pair survives.
      if (name[i] == QLatin1Char('&')) name.remove(i, 1);  // "&&" keeps one
    }
    return name;
  }
  return {};
}

}  // namespace platform
