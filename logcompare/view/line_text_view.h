#pragma once
// An editable plain-text area over a LineStore: it paints only the rows in view, straight from
// the stored bytes, so a log of a million lines loads and scrolls at once. Each row is shown
// as UTF-8 or in the chosen code page by its own bytes (shown_row.h), a character to a cell;
// there is no wrapping, and tabs stop every eight columns (row_layout.h). The user can move the caret,
// select, type, delete, split and join lines, copy, cut and paste, unless the area is read-only;
// the caret, the selection and the edits are kept by a TextEditor (text_editor.h), and this
// widget holds the painting, keys, mouse, scrolling and what a screen reader is told.
//
// A screen reader reads the rows as shown (accessible_text_view.h), at offsets that
// ReaderOffsets keeps in sums per block of rows (reader_offsets.h), so that asking for a row
// near the end of ten million rows walks one block. Caret and selection moves and typing are
// told to a reader while one listens; loading a text and a comparison's appended result are not.

#include <QAbstractScrollArea>
#include <QtGlobal>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "accessible_text_view.h"
#include "line_store.h"
#include "reader_offsets.h"
#include "text_editor.h"
#include "shown_code_page.h"

class QPainter;

class LineTextView : public QAbstractScrollArea, public platform::AccessibleTextSource {
  Q_OBJECT

 public:
  using Position = logcompare::TextPosition;

  explicit LineTextView(QWidget* parent = nullptr);

  const logcompare::LineStore& text() const { return store_; }
  // Replaces the whole text; the caret goes to the start.
  void setText(logcompare::LineStore text);
  void clear();

  // For changes made straight to the store (a comparison appending its result): call
  // textChanged() afterwards, once per batch, so the view catches up.
  logcompare::LineStore& store() { return store_; }
  void textChanged();

  // The code page of rows that are not UTF-8; Windows-1251 unless chosen. Only what is shown
  // (and how typed text is stored) depends on it.
  logcompare::CodePage codePage() const { return codePage_; }
  void setCodePage(logcompare::CodePage page);

  // A margin of row numbers, from 1, beside the text.
  bool lineNumbersShown() const { return lineNumbers_; }
  void setLineNumbersShown(bool shown);

  bool isReadOnly() const { return readOnly_; }
  void setReadOnly(bool readOnly);

  Position caret() const { return edit_.caret(); }
  Position selectionAnchor() const { return edit_.anchor(); }
  // Moves the caret, and the anchor with it unless kept; the caret's display column is kept for
  // moves up and down when asked.
  void setCaret(Position position, bool keepAnchor = false, bool keepWantedColumn = false);
  // Caret after the last character, scrolled into view.
  void moveCaretToEnd();
  std::size_t firstVisibleRow() const;

  // The selected bytes, rows joined by LF.
  std::string selectedBytes() const;
  // The selection as shown, rows joined by LF.
  QString selectedText() const;
  // Replaces the selection with `bytes`, which may hold line breaks (CR LF, CR or LF).
  void replaceSelection(std::string_view bytes);
  // Replaces the selection with typed or pasted text, stored in the encoding of the line it
  // goes into (typed_text.h); false, with nothing changed, when that line cannot store it as
  // it is.
  bool insertText(const QString& text);

  // The screen reader's view, a line to a row.
  int accessibleLineCount() const override;
  QString accessibleLineText(int line) const override;
  qint64 accessibleLineLength(int line) const override;
  qint64 accessibleLineStart(int line) const override;
  int accessibleLineAt(qint64 offset) const override;
  qint64 accessibleCaret() const override;
  void accessibleSelection(qint64* start, qint64* end) const override;
  void accessibleSelect(qint64 start, qint64 end) override;
  bool accessibleReadOnly() const override { return readOnly_; }
  void accessibleShowLine(int line) override;
  // The name of the tab page the view is on.
  QString accessibleDefaultName() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  int rowHeight() const;
  // Pixels from the area's left edge to the first column: the numbers' margin, if shown.
  int leftMargin() const;
  std::size_t numberDigits() const;
  void paintLineNumbers(QPainter& painter, std::size_t first, std::size_t rows);
  int cellWidth() const;
  int fullyVisibleRows() const;
  Position positionAt(const QPoint& point) const;
  // The display column of the caret in its row.
  std::size_t caretColumn() const;
  bool moveByKey(QKeyEvent* event);
  void measureRowsFrom(std::size_t firstRow);
  void updateScrollBars();
  void ensureCaretVisible();
  QString shownBetween(Position from, Position to) const;
  // Offsets as a screen reader counts them: UTF-16 units of the rows as shown, one per break.
  std::uint64_t offsetOf(Position position) const;
  Position positionOf(std::uint64_t offset) const;
  std::uint64_t rowStart(std::size_t row) const;
  std::size_t rowAt(std::uint64_t offset) const;
  // UTF-16 units of rows [first, end), a break after each.
  std::uint64_t rowUnits(std::size_t first, std::size_t end) const;
  // Rows from `row` on were replaced: their sums are stale.
  void rowsChangedFrom(std::size_t row);
  // The rows from `row` on still stand where they stood, but those edited changed their length.
  void rowsResized(std::size_t row, std::uint64_t unitsBefore, std::uint64_t unitsAfter);
  void tellSelectionMoved(Position oldCaret, Position oldAnchor);

  logcompare::LineStore store_;
  std::size_t widestRow_ = 0;            // in display columns
  std::size_t measuredRows_ = 1;
  bool readOnly_ = false;
  logcompare::CodePage codePage_ = logcompare::CodePage::Windows1251;
  bool lineNumbers_ = false;
  logcompare::ReaderOffsets offsets_{store_};
  logcompare::TextEditor edit_{store_, offsets_};
};
