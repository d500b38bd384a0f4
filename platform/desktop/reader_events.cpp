/*
 * Records the text events that accessible views report in this process, and compares a text
 * interface with the string it should read as. The constructor installs keep() as the listener,
 * keep() flattens each text event into a ReaderEvent, and take() or apply() empties the list. That
 * list is one for the whole process, so two ReaderEvents must not overlap: starting or ending
 * either one discards what the other has gathered.
 */
#include "reader_events.h"

#include <algorithm>

#include "accessible_text_view.h"

namespace platform {

namespace {

std::vector<ReaderEvent>& kept() {
  // keep() is a plain function with no object to reach, so the list is static.
  static std::vector<ReaderEvent> events;
  return events;
}

void keep(QAccessibleEvent* event) {
  // Fields that an event type does not use stay 0 or empty. The object is kept as a bare pointer,
  // which may outlive the object itself.
  ReaderEvent kept_event{event->type(), event->object(), 0, 0, {}, {}};
  switch (event->type()) {
    case QAccessible::TextInserted: {
      const auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
      kept_event.position = inserted->changePosition();
      kept_event.inserted = inserted->textInserted();
      break;
    }
    case QAccessible::TextRemoved: {
      const auto* removed = static_cast<QAccessibleTextRemoveEvent*>(event);
      kept_event.position = removed->changePosition();
      kept_event.removed = removed->textRemoved();
      break;
    }
    case QAccessible::TextUpdated: {
      const auto* updated = static_cast<QAccessibleTextUpdateEvent*>(event);
      kept_event.position = updated->changePosition();
      kept_event.removed = updated->textRemoved();
      kept_event.inserted = updated->textInserted();
      break;
    }
    case QAccessible::TextCaretMoved:
      kept_event.position = static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition();
      break;
    case QAccessible::TextSelectionChanged: {
      const auto* selection = static_cast<QAccessibleTextSelectionEvent*>(event);
      kept_event.position = selection->selectionStart();
      kept_event.end = selection->selectionEnd();
      break;
    }
    default:
      // Events of other types leave here and are not recorded.
      return;
  }
  kept().push_back(kept_event);
}

}  // namespace

ReaderEvents::ReaderEvents() {
  kept().clear();
  setInProcessListener(keep);
}

ReaderEvents::~ReaderEvents() {
  setInProcessListener(nullptr);
  kept().clear();
}

std::vector<ReaderEvent> ReaderEvents::take() {
  std::vector<ReaderEvent> events;
  // The swap hands the events over without copying and leaves the shared list empty.
  events.swap(kept());
  return events;
}

void ReaderEvents::apply(QString& text) {
  for (const ReaderEvent& event : take()) {
    if (event.type == QAccessible::TextInserted || event.type == QAccessible::TextRemoved ||
        event.type == QAccessible::TextUpdated) {
      // One call serves all three types: an insertion removes 0 characters and a removal inserts
      // an empty string. An update at 1 from "b" to "xy" turns "abc" into "axyc". Each position
      // counts in the text as the earlier events left it, so the order matters.
      text.replace(event.position, event.removed.size(), event.inserted);
    }
  }
}

QString firstMisread(QAccessibleTextInterface* text, const QString& expected) {
  if (text == nullptr) return QStringLiteral("no text interface");
  // Checked first, since the count bounds the reading of the whole text below.
  if (text->characterCount() != expected.size()) {
    return QStringLiteral("character count %1").arg(text->characterCount());
  }
  const QString whole = text->text(0, text->characterCount());
  if (whole != expected) return QStringLiteral("text \"%1\"").arg(whole);
  if (expected.isEmpty()) return {};
  for (qsizetype start = 0;;) {
    const qsizetype lineFeed = expected.indexOf(QLatin1Char('\n'), start);
    // A line includes its line feed: "ab\nc" gives 0 to 3 and then 3 to 4.
    const qsizetype end = lineFeed < 0 ? expected.size() : lineFeed + 1;
    const QString line = expected.mid(start, end - start);
    // The empty line after a closing line feed has start equal to end, and max() still gives it
    // one check. For "a\n" that is offset 2, which must read as "" from 2 to 2.
    for (qsizetype offset = start; offset < std::max(end, start + 1); ++offset) {
      int from = -1;
      int to = -1;
      const QString read =
          text->textAtOffset(static_cast<int>(offset), QAccessible::LineBoundary, &from, &to);
      if (read != line || from != start || to != end) {
        return QStringLiteral("line at %1: \"%2\" from %3 to %4")
            .arg(offset)
            .arg(read)
            .arg(from)
            .arg(to);
      }
    }
    // Without a further line feed, the line just checked was the last.
    if (lineFeed < 0) break;
    start = end;
  }
  return {};
}

}  // namespace platform
