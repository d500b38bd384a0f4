/*
 * Shows and edits a LineStore in a scroll area, with a caret, a selection and a single-byte view
 * of the text. Positions are a row and a byte index, while painting, the mouse and vertical moves
 * work in display columns, where a tab reaches to the next multiple of eight; small helpers
 * convert between them. Input ends in setCaret or replaceSelection, which bring caret, scroll bars
 * and store back into step and ask for a repaint. The selection is the span between anchor and
 * caret, empty when they are equal. The widest row seen so far sets the horizontal range, so
 * changes to the text have to be measured before the bars are updated.
 */
#include "line_text_view.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "single_byte_codec.h"

namespace {

constexpr std::size_t kTabStop = 8;
constexpr int kLeftMargin = 3;  // pixels between the frame and the first column

// Display columns of `row` up to byte `end`.
std::size_t displayColumn(std::string_view row, std::size_t end) {
  end = std::min(end, row.size());
  // Without a tab before `end`, bytes and columns are the same, which spares most rows the walk
  // below.
  if (row.substr(0, end).find('\t') == std::string_view::npos) return end;
  std::size_t column = 0;
  for (std::size_t i = 0; i < end && i < row.size(); ++i) {
    // A tab goes to the next stop and takes at least one column: from column 2 to 8, and from 8 to
    // 16.
    column = row[i] == '\t' ? (column / kTabStop + 1) * kTabStop : column + 1;
  }
  return column;
}

// The byte index whose left edge is nearest to display column `wanted`.
std::size_t byteAtColumn(std::string_view row, std::size_t wanted) {
  std::size_t column = 0;
  for (std::size_t i = 0; i < row.size(); ++i) {
    const std::size_t next = row[i] == '\t' ? (column / kTabStop + 1) * kTabStop : column + 1;
    // In "a\tb" the tab covers columns 1 to 7. Column 4 gives (4 - 1) * 2 = 6 < 7, so the edge
    // before the tab; column 5 gives 8, so the edge after it.
    if (wanted < next) return (wanted - column) * 2 < next - column ? i : i + 1;
    column = next;
  }
  return row.size();
}

// The text shown for display columns [first, last) of `row`.
QString visibleSlice(std::string_view row, std::size_t first, std::size_t last) {
  QString shown;
  std::size_t column = 0;
  for (std::size_t i = 0; i < row.size() && column < last; ++i) {
    const unsigned char byte = static_cast<unsigned char>(row[i]);
    const std::size_t next = byte == '\t' ? (column / kTabStop + 1) * kTabStop : column + 1;
    // Starting at the later of `column` and `first` keeps the visible part of a tab that begins
    // left of the slice, so the text after it stays in its column.
    for (std::size_t c = std::max(column, first); c < next && c < last; ++c) {
      shown += byte < 32 ? QChar(u' ') : platform::decodeByte(byte);
    }
    column = next;
  }
  return shown;
}

// Splits typed or pasted text at its line breaks; "a\n" gives "a" and "".
std::vector<std::string> splitAtBreaks(std::string_view bytes) {
  // Starting with one empty piece means the result is never empty, and replaceSelection can use
  // its front and back unchecked.
  std::vector<std::string> pieces(1);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char byte = bytes[i];
    if (byte == '\r' || byte == '\n') {
      if (byte == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      pieces.emplace_back();
    } else {
      pieces.back().push_back(byte);
    }
  }
  return pieces;
}

}  // namespace

LineTextView::LineTextView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  // Bars that are always shown keep the viewport's size independent of the text, so the number of
  // visible rows does not change as the ranges do.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  viewport()->setCursor(Qt::IBeamCursor);
  // paintEvent fills the whole background itself.
  viewport()->setAutoFillBackground(false);
  // Without key compression, Qt does not merge several typed characters into one key event.
  setAttribute(Qt::WA_KeyCompression, false);
  updateScrollBars();
}

void LineTextView::setText(logcompare::LineStore text) {
  store_ = std::move(text);
  caret_ = anchor_ = Position{};
  wantedDisplayColumn_ = 0;
  // measureRowsFrom can only raise the width, so it starts from zero for a new text.
  widestRow_ = 0;
  measuredRows_ = 0;
  measureRowsFrom(0);
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
  updateScrollBars();
  viewport()->update();
}

void LineTextView::clear() {
  setText(logcompare::LineStore());
}

// Takes in rows that were added to or removed from store_ other than through setText and
// replaceSelection. Rows before the last measured one are taken as unchanged unless the text got
// shorter, in which case all are measured again.
void LineTextView::textChanged() {
  if (store_.RowCount() < measuredRows_) {
    widestRow_ = 0;
    measuredRows_ = 0;
  }
  // The last measured row may have grown: appending fills the text's open last row.
  measureRowsFrom(measuredRows_ == 0 ? 0 : measuredRows_ - 1);
  caret_ = clamped(caret_);
  anchor_ = clamped(anchor_);
  updateScrollBars();
  viewport()->update();
}

void LineTextView::setReadOnly(bool readOnly) {
  readOnly_ = readOnly;
}

void LineTextView::measureRowsFrom(std::size_t firstRow) {
  for (std::size_t row = firstRow; row < store_.RowCount(); ++row) {
    const std::string_view bytes = store_.Row(row);
    widestRow_ = std::max(widestRow_, displayColumn(bytes, bytes.size()));
  }
  measuredRows_ = store_.RowCount();
}

int LineTextView::rowHeight() const {
  // Row height and cell width are used as divisors, so neither may be zero.
  return std::max(1, fontMetrics().height());
}

int LineTextView::cellWidth() const {
  // The advance of one character stands for every column, so columns line up with the drawn text
  // in a fixed-pitch font.
  return std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('x')));
}

int LineTextView::fullyVisibleRows() const {
  return std::max(1, viewport()->height() / rowHeight());
}

std::size_t LineTextView::firstVisibleRow() const {
  return static_cast<std::size_t>(verticalScrollBar()->value());
}

void LineTextView::updateScrollBars() {
  const long long rows = static_cast<long long>(store_.RowCount());
  const int visible = fullyVisibleRows();
  // The vertical bar counts rows and the horizontal one pixels. With 100 rows and 30 visible the
  // range is 0 to 70, so the last page ends at the last row.
  verticalScrollBar()->setRange(
      0, static_cast<int>(std::clamp<long long>(rows - visible, 0, INT_MAX)));
  verticalScrollBar()->setPageStep(visible);
  verticalScrollBar()->setSingleStep(1);
  // The extra column leaves room for the caret, or the cell of a selected line break, after the
  // widest row.
  const long long width = static_cast<long long>(widestRow_ + 1) * cellWidth() + kLeftMargin;
  horizontalScrollBar()->setRange(
      0, static_cast<int>(std::clamp<long long>(width - viewport()->width(), 0, INT_MAX)));
  horizontalScrollBar()->setPageStep(std::max(1, viewport()->width()));
  horizontalScrollBar()->setSingleStep(cellWidth());
}

LineTextView::Position LineTextView::clamped(Position position) const {
  // The row is limited first, since the column's limit depends on that row's length. A store
  // always has a row, so the subtraction cannot wrap.
  position.row = std::min(position.row, store_.RowCount() - 1);
  position.column = std::min(position.column, store_.Row(position.row).size());
  return position;
}

void LineTextView::setCaret(Position position, bool keepAnchor) {
  caret_ = clamped(position);
  if (!keepAnchor) anchor_ = caret_;
  // Any move sets the column that later vertical moves aim for; moveByKey puts the old one back
  // after a vertical move.
  wantedDisplayColumn_ = displayColumn(store_.Row(caret_.row), caret_.column);
  ensureCaretVisible();
  viewport()->update();
}

void LineTextView::moveCaretToEnd() {
  const std::size_t last = store_.RowCount() - 1;
  setCaret({last, store_.Row(last).size()});
}

void LineTextView::ensureCaretVisible() {
  QScrollBar* vertical = verticalScrollBar();
  const auto row = static_cast<long long>(caret_.row);
  const long long first = vertical->value();
  const int visible = fullyVisibleRows();
  if (row < first) vertical->setValue(static_cast<int>(row));
  // Scrolls just far enough to make the caret's row the last full one: with 10 visible rows, row
  // 25 gives a first row of 16.
  if (row >= first + visible) vertical->setValue(static_cast<int>(row - visible + 1));

  QScrollBar* horizontal = horizontalScrollBar();
  const long long x =
      static_cast<long long>(displayColumn(store_.Row(caret_.row), caret_.column)) * cellWidth();
  const int width = viewport()->width();
  if (x < horizontal->value()) horizontal->setValue(static_cast<int>(x));
  if (x + cellWidth() > horizontal->value() + width) {
    horizontal->setValue(static_cast<int>(x + cellWidth() - width));
  }
}

LineTextView::Position LineTextView::positionAt(const QPoint& point) const {
  // Points above or below the area (a selection dragged past its edge) give rows out of view,
  // which the caret then scrolls to.
  const int height = rowHeight();
  // Rounds down for negative values too, where plain division would round toward zero. With rows
  // 16 pixels high, y = -1 and y = -16 both give -1, and y = -17 gives -2.
  const int rowsDown = point.y() >= 0 ? point.y() / height : -((height - 1 - point.y()) / height);
  const long long row = static_cast<long long>(firstVisibleRow()) + rowsDown;
  Position position;
  position.row = static_cast<std::size_t>(
      std::clamp<long long>(row, 0, static_cast<long long>(store_.RowCount()) - 1));
  const int x = std::max(0, point.x() - kLeftMargin + horizontalScrollBar()->value());
  // Half a cell is added so that a click goes to the nearer edge: with cells 8 pixels wide, x = 3
  // gives column 0 and x = 4 gives column 1.
  const auto column = static_cast<std::size_t>((x + cellWidth() / 2) / cellWidth());
  position.column =
      std::min(byteAtColumn(store_.Row(position.row), column), store_.Row(position.row).size());
  return position;
}

// A line break counts as one step, so Backspace at the start of a row selects the break and joins
// the two rows. At the start of the text the position stays as it is.
LineTextView::Position LineTextView::stepLeft(Position position) const {
  if (position.column > 0) return {position.row, position.column - 1};
  if (position.row > 0) return {position.row - 1, store_.Row(position.row - 1).size()};
  return position;
}

LineTextView::Position LineTextView::stepRight(Position position) const {
  if (position.column < store_.Row(position.row).size()) return {position.row, position.column + 1};
  if (position.row + 1 < store_.RowCount()) return {position.row + 1, 0};
  return position;
}

LineTextView::Position LineTextView::stepVertically(Position position, long long rows) const {
  const long long last = static_cast<long long>(store_.RowCount()) - 1;
  const long long row = std::clamp(static_cast<long long>(position.row) + rows, 0LL, last);
  const auto target = static_cast<std::size_t>(row);
  // Aims for the remembered display column, not the byte index of `position`, so the caret keeps
  // its place on screen across rows with tabs.
  return {target, byteAtColumn(store_.Row(target), wantedDisplayColumn_)};
}

std::string LineTextView::selectedBytes() const {
  const Position from = std::min(anchor_, caret_);
  const Position to = std::max(anchor_, caret_);
  std::string bytes;
  for (std::size_t row = from.row; row <= to.row; ++row) {
    const std::string_view text = store_.Row(row);
    const std::size_t begin = row == from.row ? from.column : 0;
    const std::size_t end = row == to.row ? to.column : text.size();
    bytes.append(text.substr(begin, end - begin));
    // Rows do not record which break ended them, so a selection always has LF between its rows.
    if (row != to.row) bytes.push_back('\n');
  }
  return bytes;
}

// Every edit comes through here: typing, pasting, cutting and deleting. The rows touched by the
// selection are replaced as a whole, with the text before and after it joined to the new text.
// With "one" and "two" selected from (0, 1) to (1, 2), inserting "X\nY" gives "oX" and "Yo", with
// the caret after the Y.
void LineTextView::replaceSelection(std::string_view bytes) {
  const Position from = std::min(anchor_, caret_);
  const Position to = std::max(anchor_, caret_);
  const std::string prefix(store_.Row(from.row).substr(0, from.column));
  const std::string suffix(store_.Row(to.row).substr(to.column));
  std::vector<std::string> rows = splitAtBreaks(bytes);
  // Has to be worked out before the prefix and suffix are joined on. The prefix counts only when
  // the new text has no break: "X" typed into "one" at column 1 leaves the caret at 1 + 1 = 2.
  const std::size_t caretColumn = rows.back().size() + (rows.size() == 1 ? prefix.size() : 0);
  rows.front().insert(0, prefix);
  rows.back().append(suffix);
  const std::size_t newRows = rows.size();
  // The width is only raised, so the horizontal range does not shrink when the widest row is cut
  // short.
  for (const std::string& row : rows)
    widestRow_ = std::max(widestRow_, displayColumn(row, row.size()));
  store_.ReplaceRows(from.row, to.row - from.row + 1, rows);
  measuredRows_ = store_.RowCount();
  // The bars get their new range first, because setCaret scrolls to the caret and a bar limits its
  // value to the range it has.
  updateScrollBars();
  setCaret({from.row + newRows - 1, caretColumn});
}

// Returns false for a key that moves nothing, and keyPressEvent then tries it as an edit or as
// text.
bool LineTextView::moveByKey(QKeyEvent* event) {
  const bool control = event->modifiers() & Qt::ControlModifier;
  const bool extend = event->modifiers() & Qt::ShiftModifier;
  const std::size_t lastRow = store_.RowCount() - 1;
  Position target = caret_;
  bool keepsWantedColumn = false;
  switch (event->key()) {
    case Qt::Key_Left:
      target = stepLeft(caret_);
      break;
    case Qt::Key_Right:
      target = stepRight(caret_);
      break;
    case Qt::Key_Up:
      target = stepVertically(caret_, -1), keepsWantedColumn = true;
      break;
    case Qt::Key_Down:
      target = stepVertically(caret_, 1), keepsWantedColumn = true;
      break;
    case Qt::Key_PageUp:
      target = stepVertically(caret_, -fullyVisibleRows()), keepsWantedColumn = true;
      break;
    case Qt::Key_PageDown:
      target = stepVertically(caret_, fullyVisibleRows()), keepsWantedColumn = true;
      break;
    case Qt::Key_Home:
      target = control ? Position{} : Position{caret_.row, 0};
      break;
    case Qt::Key_End:
      target = control ? Position{lastRow, store_.Row(lastRow).size()}
                       : Position{caret_.row, store_.Row(caret_.row).size()};
      break;
    default:
      return false;
  }
  // setCaret overwrites the wanted column. Restoring it lets a caret at column 20 pass through a
  // row of 5 bytes and come back to column 20 in the next long row.
  const std::size_t wanted = wantedDisplayColumn_;
  setCaret(target, extend);
  if (keepsWantedColumn) wantedDisplayColumn_ = wanted;
  return true;
}

// Shortcuts and movement are tried before text. In a read-only view the editing keys are still
// used up here but change nothing, and a cut only copies.
void LineTextView::keyPressEvent(QKeyEvent* event) {
  if (event == QKeySequence::SelectAll) {
    anchor_ = Position{};
    moveCaretToEnd();
    // Moving the caret to the end took the anchor along, so it is put back to the start.
    anchor_ = Position{};
    viewport()->update();
    return;
  }
  if (event == QKeySequence::Copy || event == QKeySequence::Cut) {
    // An empty selection leaves the clipboard's content alone.
    if (anchor_ != caret_) {
      QGuiApplication::clipboard()->setText(platform::decodeSingleByte(selectedBytes()));
      if (event == QKeySequence::Cut && !readOnly_) replaceSelection({});
    }
    return;
  }
  if (event == QKeySequence::Paste) {
    if (!readOnly_)
      replaceSelection(platform::encodeSingleByte(QGuiApplication::clipboard()->text()));
    return;
  }
  if (moveByKey(event)) return;

  const int key = event->key();
  if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
    if (readOnly_) return;
    // With nothing selected, the key first selects one step beside the caret, so a single path
    // does the deleting. At either end of the text the step is empty and the row is put back
    // unchanged.
    if (anchor_ == caret_)
      anchor_ = key == Qt::Key_Backspace ? stepLeft(caret_) : stepRight(caret_);
    replaceSelection({});
    return;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    if (!readOnly_) replaceSelection("\n");
    return;
  }
  const QString typed = event->text();
  // The empty check is needed because all_of is true for no characters, as with a bare modifier
  // key. Text with control characters, such as Escape, goes on to the base class.
  const bool printable = !typed.isEmpty() && std::all_of(typed.begin(), typed.end(), [](QChar c) {
    return c.unicode() >= 32 && c.unicode() != 127;
  });
  if (printable && !(event->modifiers() & Qt::ControlModifier)) {
    if (!readOnly_) replaceSelection(platform::encodeSingleByte(typed));
    return;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

void LineTextView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  setCaret(positionAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

void LineTextView::mouseMoveEvent(QMouseEvent* event) {
  // In a move event the held buttons are in buttons(); button() names none. Keeping the anchor
  // makes the drag extend the selection.
  if (event->buttons() & Qt::LeftButton) setCaret(positionAt(event->position().toPoint()), true);
}

void LineTextView::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
}

void LineTextView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Selects the word under the pointer: a run of bytes other than blanks and controls.
  const Position at = positionAt(event->position().toPoint());
  const std::string_view row = store_.Row(at.row);
  // The cast matters where char is signed: bytes above 127 would be negative there and end a word.
  const auto isWordByte = [](char c) { return static_cast<unsigned char>(c) > 32; };
  std::size_t begin = at.column;
  std::size_t end = at.column;
  while (begin > 0 && isWordByte(row[begin - 1])) --begin;
  while (end < row.size() && isWordByte(row[end])) ++end;
  // The first call sets the anchor at the word's start and the second extends to its end. Between
  // two blanks both are equal, and the click just places the caret.
  setCaret({at.row, begin});
  setCaret({at.row, end}, true);
}

void LineTextView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // Both ranges depend on the viewport's size.
  updateScrollBars();
}

void LineTextView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  // The caret is drawn only with the focus, so gaining or losing it needs a repaint.
  viewport()->update();
}

void LineTextView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}

void LineTextView::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    viewport()->setFont(font());
    // A new font changes the row height and cell width that the ranges are computed from.
    updateScrollBars();
  }
}

void LineTextView::scrollContentsBy(int, int) {
  // The vertical bar moves in rows, not pixels, so the view is painted anew at the new values
  // instead of being shifted.
  viewport()->update();
}

void LineTextView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), palette().color(QPalette::Base));
  painter.setFont(font());

  const int height = rowHeight();
  const int cell = cellWidth();
  // The left margin scrolls with the text: unscrolled, this is -3 and column 0 is drawn at x = 3.
  // Scrolled by 20 with cells of 8 it is 17, so the first column is 2 and its text starts at 16 -
  // 17 = -1, partly cut off.
  const int xOffset = horizontalScrollBar()->value() - kLeftMargin;
  const auto firstColumn = static_cast<std::size_t>(std::max(0, xOffset) / cell);
  // The two extra columns cover the ones cut off at the left and right edges.
  const auto lastColumn = firstColumn + static_cast<std::size_t>(viewport()->width() / cell) + 2;
  const int textLeft = static_cast<int>(firstColumn) * cell - xOffset;
  const int ascent = fontMetrics().ascent();
  const Position from = std::min(anchor_, caret_);
  const Position to = std::max(anchor_, caret_);
  // The selection stays visible when the focus is elsewhere.
  const QColor selectionColour = palette().color(QPalette::Active, QPalette::Highlight);
  const QColor selectedTextColour = palette().color(QPalette::Active, QPalette::HighlightedText);

  const std::size_t first = firstVisibleRow();
  // One more row than fits covers the one cut off at the bottom.
  const std::size_t rows = static_cast<std::size_t>(viewport()->height() / height) + 1;
  for (std::size_t row = first; row < store_.RowCount() && row < first + rows; ++row) {
    const std::string_view bytes = store_.Row(row);
    const int top = static_cast<int>(row - first) * height;
    const QString shown = visibleSlice(bytes, firstColumn, lastColumn);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(textLeft, top + ascent, shown);
    if (from != to && row >= from.row && row <= to.row) {
      const std::size_t begin = row == from.row ? displayColumn(bytes, from.column) : 0;
      // A selected line break shows as one selected cell after the row's text.
      const std::size_t end =
          row == to.row ? displayColumn(bytes, to.column) : displayColumn(bytes, bytes.size()) + 1;
      const QRect band(static_cast<int>(begin) * cell - xOffset, top,
                       static_cast<int>(end - begin) * cell, height);
      painter.fillRect(band, selectionColour);
      painter.save();
      // The whole slice is drawn again in the selection's colour and clipped to the band, so
      // selected characters stay exactly where the first pass put them. The restore lifts the clip
      // for the next row.
      painter.setClipRect(band);
      painter.setPen(selectedTextColour);
      painter.drawText(textLeft, top + ascent, shown);
      painter.restore();
    }
  }
  if (hasFocus() && caret_.row >= first && caret_.row < first + rows) {
    const int x =
        static_cast<int>(displayColumn(store_.Row(caret_.row), caret_.column)) * cell - xOffset;
    const int top = static_cast<int>(caret_.row - first) * height;
    // Drawn after all rows, so that neither text nor a selection band covers it.
    painter.fillRect(QRect(x, top, 2, height), palette().color(QPalette::Text));
  }
}
