/*
 * Draws the rows of a LineStore as text in equal cells, and turns keys, mouse and screen reader
 * requests into caret moves and edits. A Position is a row and a byte within it; RowLayout and
 * ShownRow convert bytes to screen columns, and offsets_ converts positions to the single running
 * offset a reader uses. Typing, pasting and deleting go through replaceSelection(), which ends in
 * setCaret(), and that scrolls, repaints and tells the reader. When rows of the store change by
 * another way, textChanged() brings widths, offsets, caret and scroll ranges back in line with it.
 */
#include "line_text_view.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <optional>
#include <string>

#include "message_box.h"
#include "reader_offsets.h"
#include "row_layout.h"
#include "shown_code_page.h"
#include "shown_row.h"
#include "single_byte_codec.h"
#include "typed_text.h"

namespace {

constexpr int kLeftMargin = 3;  // pixels between the frame and the first column

// Capped because a larger unsigned value would turn negative in the signed type.
qint64 toOffset(std::uint64_t offset) {
  return static_cast<qint64>(std::min<std::uint64_t>(offset, INT64_MAX));
}

}  // namespace

LineTextView::LineTextView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setAutoFillBackground(false);
  // Without this Qt may merge fast key presses into one event with several characters.
  setAttribute(Qt::WA_KeyCompression, false);
  updateScrollBars();
  platform::installAccessibleTextViews();
}

void LineTextView::setText(logcompare::LineStore text) {
  store_ = std::move(text);
  edit_.Reset();
  // Other updates only let widestRow_ grow, so without this a narrow text would inherit the scroll
  // width of a wide one before it.
  widestRow_ = 0;
  measuredRows_ = 0;
  measureRowsFrom(0);
  rowsChangedFrom(0);
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
  updateScrollBars();
  viewport()->update();
}

void LineTextView::clear() {
  setText(logcompare::LineStore());
}

void LineTextView::textChanged() {
  // Fewer rows than were measured means some are gone, perhaps the widest, so everything is
  // measured again. Otherwise the earlier rows are taken as unchanged: with 100 rows measured and
  // 150 now present, measuring starts at row 99.
  if (store_.RowCount() < measuredRows_) {
    widestRow_ = 0;
    measuredRows_ = 0;
  }
  // The last measured row may have grown: appending fills the text's open last row.
  rowsChangedFrom(measuredRows_ == 0 ? 0 : measuredRows_ - 1);
  measureRowsFrom(measuredRows_ == 0 ? 0 : measuredRows_ - 1);
  // The caret and anchor may lie in rows that no longer exist, and painting reads the caret's row.
  edit_.ClampPositions();
  updateScrollBars();
  viewport()->update();
}

void LineTextView::setReadOnly(bool readOnly) {
  readOnly_ = readOnly;
}

void LineTextView::measureRowsFrom(std::size_t firstRow) {
  for (std::size_t row = firstRow; row < store_.RowCount(); ++row) {
    const std::string_view bytes = store_.Row(row);
    widestRow_ = std::max(widestRow_, logcompare::RowLayout::ByteColumns(bytes));
  }
  measuredRows_ = store_.RowCount();
}

int LineTextView::rowHeight() const {
  // At least 1, because the height is used as a divisor.
  return std::max(1, fontMetrics().height());
}

// The advance of one letter stands for every column, so the caret and selection line up with the
// text just in a fixed-pitch font.
int LineTextView::cellWidth() const {
  return std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('x')));
}

// A row cut off at the bottom does not count. The minimum of 1 keeps Page Up and Page Down moving
// in a very low window.
int LineTextView::fullyVisibleRows() const {
  return std::max(1, viewport()->height() / rowHeight());
}

std::size_t LineTextView::firstVisibleRow() const {
  return static_cast<std::size_t>(verticalScrollBar()->value());
}

// The vertical bar counts rows and the horizontal one pixels. With 100 rows and 30 visible the
// vertical range is 0 to 70, and 70 puts the last row at the bottom. A widest row of 80 columns,
// 8-pixel cells and a margin of 3 give 81 * 8 + 3 = 651 pixels, so a 400-pixel viewport scrolls up
// to 251. The extra column leaves room for the caret after the last character.
void LineTextView::updateScrollBars() {
  const long long rows = static_cast<long long>(store_.RowCount());
  const int visible = fullyVisibleRows();
  verticalScrollBar()->setRange(
      0, static_cast<int>(std::clamp<long long>(rows - visible, 0, INT_MAX)));
  verticalScrollBar()->setPageStep(visible);
  verticalScrollBar()->setSingleStep(1);
  const long long width = static_cast<long long>(widestRow_ + 1) * cellWidth() + leftMargin();
  horizontalScrollBar()->setRange(
      0, static_cast<int>(std::clamp<long long>(width - viewport()->width(), 0, INT_MAX)));
  horizontalScrollBar()->setPageStep(std::max(1, viewport()->width()));
  horizontalScrollBar()->setSingleStep(cellWidth());
}

// The old ends are saved before the move because tellSelectionMoved() compares them with the new
// ones to choose its events. With keepAnchor the selection extends; without it the selection
// collapses to the caret.
void LineTextView::setCaret(Position position, bool keepAnchor, bool keepWantedColumn) {
  const Position oldCaret = edit_.caret();
  const Position oldAnchor = edit_.anchor();
  edit_.SetCaret(position, keepAnchor, keepWantedColumn);
  ensureCaretVisible();
  viewport()->update();
  tellSelectionMoved(oldCaret, oldAnchor);
}

void LineTextView::moveCaretToEnd() {
  // Needs at least one row in the store, as a count of 0 would wrap around here.
  const std::size_t last = store_.RowCount() - 1;
  setCaret({last, store_.Row(last).size()});
}

void LineTextView::ensureCaretVisible() {
  QScrollBar* vertical = verticalScrollBar();
  const auto row = static_cast<long long>(edit_.caret().row);
  const long long first = vertical->value();
  const int visible = fullyVisibleRows();
  if (row < first) vertical->setValue(static_cast<int>(row));
  // Scrolls just far enough to make the caret's row the last full one: with 30 visible rows, row
  // 45 gives a first row of 16.
  if (row >= first + visible) vertical->setValue(static_cast<int>(row - visible + 1));

  QScrollBar* horizontal = horizontalScrollBar();
  const long long x = static_cast<long long>(caretColumn()) * cellWidth();
  // The line number margin covers part of the viewport, so its width is taken off; without line
  // numbers this is the whole viewport width.
  const int width = viewport()->width() - leftMargin() + kLeftMargin;
  if (x < horizontal->value()) horizontal->setValue(static_cast<int>(x));
  if (x + cellWidth() > horizontal->value() + width) {
    horizontal->setValue(static_cast<int>(x + cellWidth() - width));
  }
}

std::size_t LineTextView::caretColumn() const {
  return logcompare::RowLayout(store_.Row(edit_.caret().row)).column(edit_.caret().column);
}

LineTextView::Position LineTextView::positionAt(const QPoint& point) const {
  // Points above or below the area (a selection dragged past its edge) give rows out of view,
  // which the caret then scrolls to.
  const int height = rowHeight();
  // Rounds away from zero above the area, where plain division would give row 0 for a small
  // negative y. At a height of 16, y = -1 and y = -16 both give -1, and y = -17 gives -2.
  const int rowsDown = point.y() >= 0 ? point.y() / height : -((height - 1 - point.y()) / height);
  const long long row = static_cast<long long>(firstVisibleRow()) + rowsDown;
  Position position;
  position.row = static_cast<std::size_t>(
      std::clamp<long long>(row, 0, static_cast<long long>(store_.RowCount()) - 1));
  const int x = std::max(0, point.x() - leftMargin() + horizontalScrollBar()->value());
  // Half a cell is added so a click goes to the nearer edge of a character: with 8-pixel cells, x
  // = 3 gives column 0 and x = 4 gives column 1.
  const auto column = static_cast<std::size_t>((x + cellWidth() / 2) / cellWidth());
  position.column =
      logcompare::RowLayout(store_.Row(position.row)).byteAtColumn(column);
  return position;
}

std::string LineTextView::selectedBytes() const {
  return edit_.SelectedBytes();
}

QString LineTextView::selectedText() const {
  return shownBetween(std::min(edit_.anchor(), edit_.caret()), std::max(edit_.anchor(), edit_.caret()));
}

QString LineTextView::shownBetween(Position from, Position to) const {
  return logcompare::ShownBetween(store_, from, to, codePage_);
}

// All or nothing: when BytesForTypedText() yields no bytes, the text and selection stay as they
// are and the result is false.
bool LineTextView::insertText(const QString& typed) {
  const std::optional<std::string> bytes = logcompare::BytesForTypedText(
      store_, edit_.selectionStart(), edit_.selectionEnd(), typed, codePage_);
  if (bytes) replaceSelection(*bytes);
  return bytes.has_value();
}

void LineTextView::replaceSelection(std::string_view bytes) {
  const Position from = edit_.selectionStart();
  const Position to = edit_.selectionEnd();
  const bool reader = platform::readerListening();
  // The offset and the removed text must be taken before the edit, which destroys what they are
  // read from. Both are skipped when no reader listens, since converting a large selection costs
  // time.
  const std::uint64_t changedAt = reader ? offsetOf(from) : 0;
  const QString removed = reader ? shownBetween(from, to) : QString();
  const logcompare::TextEditor::Replaced replaced = edit_.ReplaceSelection(bytes);
  widestRow_ = std::max(widestRow_, replaced.widestColumns);
  // Counts the edited rows as measured, so a later textChanged() does not mistake removed rows for
  // a shrunken text. The width only grows here: deleting the widest row leaves the horizontal
  // range as it was.
  measuredRows_ = store_.RowCount();
  updateScrollBars();
  const Position end = replaced.end;
  if (reader) {
    const auto position = static_cast<int>(std::min<std::uint64_t>(changedAt, INT_MAX));
    const QString inserted = shownBetween(from, end);
    // Removal and insertion together are told as one update; a replacement that shows nothing on
    // either side sends no text event.
    if (!removed.isEmpty() && !inserted.isEmpty()) {
      QAccessibleTextUpdateEvent event(this, position, removed, inserted);
      platform::tellReader(event);
    } else if (!removed.isEmpty()) {
      QAccessibleTextRemoveEvent event(this, position, removed);
      platform::tellReader(event);
    } else if (!inserted.isEmpty()) {
      QAccessibleTextInsertEvent event(this, position, inserted);
      platform::tellReader(event);
    }
  }
  // Comes last, so it scrolls within the new ranges and any caret event follows the text event.
  setCaret(end);
}

// Returns false for a key that moves nothing, which lets keyPressEvent() go on to its other cases.
// Shift extends the selection for every key handled here; Control matters just for Home and End.
bool LineTextView::moveByKey(QKeyEvent* event) {
  const bool control = event->modifiers() & Qt::ControlModifier;
  const bool extend = event->modifiers() & Qt::ShiftModifier;
  const std::size_t lastRow = store_.RowCount() - 1;
  Position target = edit_.caret();
  bool keepsWantedColumn = false;
  switch (event->key()) {
    case Qt::Key_Left:
      target = edit_.StepLeft(edit_.caret());
      break;
    case Qt::Key_Right:
      target = edit_.StepRight(edit_.caret());
      break;
    case Qt::Key_Up:
      // Vertical moves, unlike the others, ask setCaret() to keep the wanted column.
      target = edit_.StepVertically(edit_.caret(), -1), keepsWantedColumn = true;
      break;
    case Qt::Key_Down:
      target = edit_.StepVertically(edit_.caret(), 1), keepsWantedColumn = true;
      break;
    case Qt::Key_PageUp:
      target = edit_.StepVertically(edit_.caret(), -fullyVisibleRows()), keepsWantedColumn = true;
      break;
    case Qt::Key_PageDown:
      target = edit_.StepVertically(edit_.caret(), fullyVisibleRows()), keepsWantedColumn = true;
      break;
    case Qt::Key_Home:
      target = control ? Position{} : Position{edit_.caret().row, 0};
      break;
    case Qt::Key_End:
      target = control ? Position{lastRow, store_.Row(lastRow).size()}
                       : Position{edit_.caret().row, store_.Row(edit_.caret().row).size()};
      break;
    default:
      return false;
  }
  setCaret(target, extend, keepsWantedColumn);
  return true;
}

// The order of the tests matters. The standard shortcuts come before the single keys, so
// Shift+Delete, which means Cut on some platforms, is not taken for a plain Delete. Copying,
// selecting and moving work in a read-only view; each branch that edits checks readOnly_ itself.
void LineTextView::keyPressEvent(QKeyEvent* event) {
  if (event == QKeySequence::SelectAll) {
    const std::size_t last = store_.RowCount() - 1;
    // Puts the anchor at the start of the text, from which the next call extends to the end.
    setCaret(Position{});
    setCaret({last, store_.Row(last).size()}, true);
    return;
  }
  if (event == QKeySequence::Copy || event == QKeySequence::Cut) {
    // Without a selection the clipboard keeps its content.
    if (edit_.anchor() != edit_.caret()) {
      QGuiApplication::clipboard()->setText(selectedText());
      if (event == QKeySequence::Cut && !readOnly_) replaceSelection({});
    }
    return;
  }
  if (event == QKeySequence::Paste) {
    if (readOnly_) return;
    const QString pasted = QGuiApplication::clipboard()->text();
    // A single character that cannot be stored refuses the whole paste, and the message names it
    // by its code.
    if (!insertText(pasted)) {
      const auto refused = static_cast<unsigned>(logcompare::CharacterToName(pasted, codePage_));
      // Room for "U+", up to eight hexadecimal digits and the terminator, 11 characters in all.
      char name[16];
      std::snprintf(name, sizeof name, "U+%04X", refused);
      platform::showMessage(this, platform::MessageKind::Warning,
                            platform::encodeSingleByte(QCoreApplication::applicationName()),
                            std::string("Not pasted: the character ") + name +
                                " cannot be stored in this line.");
    }
    return;
  }
  if (moveByKey(event)) return;

  const int key = event->key();
  if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
    if (readOnly_) return;
    if (edit_.anchor() == edit_.caret()) {
      // With nothing selected, moving the anchor one step makes a selection of what the key should
      // delete, so both cases share the call below.
      edit_.SetAnchor(key == Qt::Key_Backspace ? edit_.StepLeft(edit_.caret()) : edit_.StepRight(edit_.caret()));
    }
    replaceSelection({});
    return;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    if (!readOnly_) replaceSelection("\n");
    return;
  }
  const QString typed = event->text();
  // Control characters fail this test, so keys such as Escape pass to the base class. Halves of a
  // surrogate pair are above 127 and pass, so characters beyond 16 bits can be typed.
  const bool printable = !typed.isEmpty() && std::all_of(typed.begin(), typed.end(), [](QChar c) {
    return c.unicode() >= 32 && c.unicode() != 127;
  });
  if (printable && !(event->modifiers() & Qt::ControlModifier)) {
    // A character this line cannot store does nothing.
    if (!readOnly_) insertText(typed);
    return;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

void LineTextView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  setCaret(positionAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

void LineTextView::mouseMoveEvent(QMouseEvent* event) {
  // A drag past the edge scrolls, because positionAt() gives a row out of view and setCaret()
  // brings it in.
  if (event->buttons() & Qt::LeftButton) setCaret(positionAt(event->position().toPoint()), true);
}

void LineTextView::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
}

void LineTextView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Selects the word under the pointer: a run of bytes other than blanks and controls.
  const Position at = positionAt(event->position().toPoint());
  const auto [begin, end] = edit_.WordAround(at);
  // The anchor goes to the word's start and the caret to its end, so a following Shift move
  // extends from the start.
  setCaret({at.row, begin});
  setCaret({at.row, end}, true);
}

void LineTextView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // The number of visible rows and the viewport width both feed the scroll ranges.
  updateScrollBars();
}

void LineTextView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  // The caret is drawn just while the view has the focus, so gaining or losing it needs a repaint.
  viewport()->update();
}

void LineTextView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}

void LineTextView::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    // The cell size follows the font, and the scroll ranges are built from the cell size.
    viewport()->setFont(font());
    updateScrollBars();
  }
}

void LineTextView::scrollContentsBy(int, int) {
  // Repaints everything instead of shifting pixels, since the line number margin must stay in
  // place when the text scrolls sideways.
  viewport()->update();
}

void LineTextView::setCodePage(logcompare::CodePage page) {
  if (page == codePage_) return;
  codePage_ = page;
  // A repaint is enough: the code page changes how bytes are shown, while the widths are measured
  // from the bytes without it.
  viewport()->update();
}

void LineTextView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), palette().color(QPalette::Base));
  painter.setFont(font());

  const int height = rowHeight();
  const int cell = cellWidth();
  // A column's x on the screen is column * cell - xOffset. Scrolled by 20 pixels with a margin of
  // 3 and 8-pixel cells, xOffset is 17, the first column is 2, and its text starts at 16 - 17 =
  // -1, one pixel cut off.
  const int xOffset = horizontalScrollBar()->value() - leftMargin();
  const auto firstColumn = static_cast<std::size_t>(std::max(0, xOffset) / cell);
  // The two extra columns cover cells cut off at the left and right edges.
  const auto lastColumn = firstColumn + static_cast<std::size_t>(viewport()->width() / cell) + 2;
  const int textLeft = static_cast<int>(firstColumn) * cell - xOffset;
  const int ascent = fontMetrics().ascent();
  const Position from = std::min(edit_.anchor(), edit_.caret());
  const Position to = std::max(edit_.anchor(), edit_.caret());
  // The selection stays visible when the focus is elsewhere.
  const QColor selectionColour = palette().color(QPalette::Active, QPalette::Highlight);
  const QColor selectedTextColour = palette().color(QPalette::Active, QPalette::HighlightedText);

  const std::size_t first = firstVisibleRow();
  // One more than the full rows, for the row cut off at the bottom.
  const std::size_t rows = static_cast<std::size_t>(viewport()->height() / height) + 1;
  for (std::size_t row = first; row < store_.RowCount() && row < first + rows; ++row) {
    const logcompare::ShownRow bytes(store_.Row(row), codePage_);
    const int top = static_cast<int>(row - first) * height;
    // Only the columns in view are drawn, so a very long row does not slow painting by its full
    // length.
    const QString shown = bytes.slice(firstColumn, lastColumn);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(textLeft, top + ascent, shown);
    if (from != to && row >= from.row && row <= to.row) {
      // In a selection from row 2 to row 4, row 2 is marked from its start column, row 3 entirely,
      // and row 4 up to its end column.
      const std::size_t begin = row == from.row ? bytes.column(from.column) : 0;
      // A selected line break shows as one selected cell after the row's text.
      const std::size_t end =
          row == to.row ? bytes.column(to.column) : bytes.column(bytes.size()) + 1;
      const QRect band(static_cast<int>(begin) * cell - xOffset, top,
                       static_cast<int>(end - begin) * cell, height);
      painter.fillRect(band, selectionColour);
      painter.save();
      // The same text is drawn again at the same place, clipped to the band, so the colour changes
      // exactly at the selection's edges and no character shifts.
      painter.setClipRect(band);
      painter.setPen(selectedTextColour);
      painter.drawText(textLeft, top + ascent, shown);
      painter.restore();
    }
  }
  if (hasFocus() && edit_.caret().row >= first && edit_.caret().row < first + rows) {
    const int x = static_cast<int>(caretColumn()) * cell - xOffset;
    const int top = static_cast<int>(edit_.caret().row - first) * height;
    // Hides a caret that has scrolled under the line numbers or off the left edge.
    if (x >= leftMargin() - kLeftMargin) {
      painter.fillRect(QRect(x, top, 2, height), palette().color(QPalette::Text));
    }
  }
  // Painted last, to cover text that has scrolled under the margin.
  if (lineNumbers_) paintLineNumbers(painter, first, rows);
}

int LineTextView::leftMargin() const {
  if (!lineNumbers_) return kLeftMargin;
  // One cell more than the digits leaves a gap around the number: 250 rows need 3 digits, so with
  // 8-pixel cells the margin is 3 + 4 * 8 = 35.
  return kLeftMargin + static_cast<int>(numberDigits() + 1) * cellWidth();
}

std::size_t LineTextView::numberDigits() const {
  // The margin widens when the count gains a digit, as from 999 to 1000, so the horizontal range
  // has to be updated after the row count changes.
  return std::to_string(store_.RowCount()).size();
}

void LineTextView::setLineNumbersShown(bool shown) {
  if (shown == lineNumbers_) return;
  lineNumbers_ = shown;
  updateScrollBars();
  // The margin takes width from the text and may now cover the caret.
  ensureCaretVisible();
  viewport()->update();
}

// Numbers from 1, right-aligned in a margin over which the text scrolls away; they are not
// part of the text, so a reader, a copy and a search do not see them.
void LineTextView::paintLineNumbers(QPainter& painter, std::size_t first, std::size_t rows) {
  const int width = leftMargin() - kLeftMargin;
  const QPalette& colours = palette();
  painter.fillRect(QRect(0, 0, width, viewport()->height()), colours.color(QPalette::Button));
  painter.setPen(colours.color(QPalette::ButtonText));
  const int height = rowHeight();
  const int cell = cellWidth();
  const int ascent = fontMetrics().ascent();
  for (std::size_t row = first; row < store_.RowCount() && row < first + rows; ++row) {
    const QString number = QString::number(row + 1);
    const int top = static_cast<int>(row - first) * height;
    // Leaves half a cell to the right of the number: with a width of 32 and 8-pixel cells, "42"
    // starts at 32 - 4 - 16 = 12 and ends at 28.
    painter.drawText(width - cell / 2 - static_cast<int>(number.size()) * cell, top + ascent,
                     number);
  }
}

void LineTextView::rowsChangedFrom(std::size_t row) {
  offsets_.RowsChangedFrom(row);
}

void LineTextView::rowsResized(std::size_t row, std::uint64_t unitsBefore,
                               std::uint64_t unitsAfter) {
  offsets_.RowsResized(row, unitsBefore, unitsAfter);
}

std::uint64_t LineTextView::rowUnits(std::size_t first, std::size_t end) const {
  return offsets_.RowUnits(first, end);
}

std::uint64_t LineTextView::rowStart(std::size_t row) const {
  return offsets_.RowStart(row);
}

std::size_t LineTextView::rowAt(std::uint64_t offset) const {
  return offsets_.RowAt(offset);
}

std::uint64_t LineTextView::offsetOf(Position position) const {
  return offsets_.OffsetOf(position.row, position.column);
}

LineTextView::Position LineTextView::positionOf(std::uint64_t offset) const {
  const auto [row, column] = offsets_.PlaceOf(offset);
  return {row, column};
}

int LineTextView::accessibleLineCount() const {
  return static_cast<int>(std::min<std::size_t>(store_.RowCount(), INT_MAX));
}

QString LineTextView::accessibleLineText(int line) const {
  return logcompare::ShownText(store_.Row(static_cast<std::size_t>(line)), codePage_);
}

qint64 LineTextView::accessibleLineLength(int line) const {
  const std::string_view bytes = store_.Row(static_cast<std::size_t>(line));
  // Counted in units of the shown text, not in bytes, to agree with the offsets the reader is
  // given.
  return static_cast<qint64>(logcompare::ReaderOffsets::ShownUnits(bytes, bytes.size()));
}

qint64 LineTextView::accessibleLineStart(int line) const {
  return toOffset(rowStart(static_cast<std::size_t>(line)));
}

int LineTextView::accessibleLineAt(qint64 offset) const {
  // A negative offset becomes 0; cast as it is, it would turn into a huge one.
  const std::size_t row = rowAt(static_cast<std::uint64_t>(std::max<qint64>(0, offset)));
  return static_cast<int>(std::min<std::size_t>(row, INT_MAX));
}

qint64 LineTextView::accessibleCaret() const {
  return toOffset(offsetOf(edit_.caret()));
}

void LineTextView::accessibleSelection(qint64* start, qint64* end) const {
  *start = toOffset(offsetOf(std::min(edit_.anchor(), edit_.caret())));
  *end = toOffset(offsetOf(std::max(edit_.anchor(), edit_.caret())));
}

// The anchor goes to start and the caret to end, so the caret lands on the second argument.
void LineTextView::accessibleSelect(qint64 start, qint64 end) {
  setCaret(positionOf(static_cast<std::uint64_t>(std::max<qint64>(0, start))));
  setCaret(positionOf(static_cast<std::uint64_t>(std::max<qint64>(0, end))), true);
}

void LineTextView::accessibleShowLine(int line) {
  QScrollBar* vertical = verticalScrollBar();
  // Scrolls only when the line is not fully in view, and then makes it the top row where the range
  // allows; the caret stays where it is.
  if (line < vertical->value() || line >= vertical->value() + fullyVisibleRows()) {
    vertical->setValue(line);
  }
}

QString LineTextView::accessibleDefaultName() const {
  return platform::enclosingTabName(this);
}

// Sends a caret event when the caret moved and a selection event when a selection appeared,
// changed or went away. A plain move without a selection sends just the first. Collapsing a
// selection of 5 to 8 onto its caret at 8 sends just the second.
void LineTextView::tellSelectionMoved(Position oldCaret, Position oldAnchor) {
  if (!platform::readerListening()) return;
  if (edit_.caret() != oldCaret) {
    QAccessibleTextCursorEvent event(
        this, static_cast<int>(std::min<qint64>(accessibleCaret(), INT_MAX)));
    platform::tellReader(event);
  }
  const bool hadSelection = oldCaret != oldAnchor;
  const bool hasSelection = edit_.caret() != edit_.anchor();
  // Compares the ordered ends, so swapping anchor and caret over the same text does not count as a
  // change.
  const bool moved = std::min(oldCaret, oldAnchor) != std::min(edit_.caret(), edit_.anchor()) ||
                     std::max(oldCaret, oldAnchor) != std::max(edit_.caret(), edit_.anchor());
  if ((hadSelection || hasSelection) && moved) {
    qint64 start = 0;
    qint64 end = 0;
    accessibleSelection(&start, &end);
    QAccessibleTextSelectionEvent event(this, static_cast<int>(std::min<qint64>(start, INT_MAX)),
                                        static_cast<int>(std::min<qint64>(end, INT_MAX)));
    platform::tellReader(event);
  }
}
