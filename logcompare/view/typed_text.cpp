#include "typed_text.h"

#include <QList>
#include <string_view>
#include <vector>

#include "line_encoding.h"
#include "shown_row.h"

namespace logcompare {

std::optional<std::string> BytesForTypedText(const LineStore& rows, TextPosition from,
                                             TextPosition to, const QString& typed, CodePage page) {
  const std::string_view fromRow = rows.Row(from.row);
  const std::string_view toRow = rows.Row(to.row);
  const std::string prefix(fromRow.substr(0, from.column));
  const std::string suffix(toRow.substr(to.column));

  // What the user must see afterwards: the rows around the selection as they were shown,
  // with the typed text in between.
  std::vector<QString> expected = SplitAtBreaks<QString>(typed);
  expected.front().prepend(ShownRow(fromRow, page).text(0, from.column));
  expected.back().append(ShownRow(toRow, page).text(to.column, toRow.size()));

  // The line keeps its encoding; a line of ASCII alone takes the code page shown where that
  // can hold the text, and UTF-8 where it cannot.
  const std::string around = prefix + suffix;
  const bool utf8Line = IsUtf8Row(around);
  const bool singleByteLine = !utf8Line && HasHighByte(around);
  std::vector<std::string> candidates;
  if (!utf8Line && !FirstUnencodable(page, typed)) candidates.push_back(EncodeText(page, typed));
  if (!singleByteLine) candidates.push_back(typed.toUtf8().toStdString());

  for (std::string& bytes : candidates) {
    std::vector<std::string> pieces = SplitAtBreaks<std::string>(std::string_view(bytes));
    pieces.front().insert(0, prefix);
    pieces.back().append(suffix);
    bool shownAsTyped = pieces.size() == expected.size();
    for (std::size_t k = 0; shownAsTyped && k < pieces.size(); ++k) {
      shownAsTyped = ShownText(pieces[k], page) == expected[k];
    }
    if (shownAsTyped) return std::move(bytes);
  }
  return std::nullopt;
}

char32_t CharacterToName(const QString& text, CodePage page) {
  const QList<uint> codes = text.toUcs4();
  for (uint code : codes) {
    if (code > 0xFFFF || !EncodeChar(page, QChar(static_cast<char16_t>(code)))) return code;
  }
  for (uint code : codes) {
    if (code >= 0x80) return code;
  }
  return codes.isEmpty() ? 0 : codes.front();
}

}  // namespace logcompare
