#pragma once
// The text a page shows for its rows: UTF-8 rows as UTF-8, other rows in the chosen code page
// (shown_code_page.h), laid out a character to a cell (row_layout.h). The painting, a copy and
// a screen reader all take their text from here, so they never disagree.

#include <QString>
#include <cstddef>
#include <string_view>

#include "line_store.h"
#include "row_layout.h"
#include "shown_code_page.h"
#include "text_editor.h"

namespace logcompare {

class ShownRow : public RowLayout {
 public:
  ShownRow(std::string_view bytes, CodePage page) : RowLayout(bytes), page_(page) {}

  // The text shown in display columns [first, last); a tab and a control character show as
  // blanks, a tab as many as the cells it takes.
  QString slice(std::size_t first, std::size_t last) const;
  // The bytes [from, to), on character boundaries, as text.
  QString text(std::size_t from, std::size_t to) const;

 private:
  CodePage page_;
};

// The whole of `row` as it is shown.
QString ShownText(std::string_view row, CodePage page);
// The text between two positions of `rows` as shown, rows joined by LF.
QString ShownBetween(const LineStore& rows, TextPosition from, TextPosition to, CodePage page);

}  // namespace logcompare
