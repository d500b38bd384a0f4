#pragma once
// Finding a text in the rows of a page, as the page shows them: in a UTF-8 row the text's
// UTF-8 bytes, in any other row its bytes in the code page shown. Without case sensitivity the
// letters a to z match their capitals in every row, and in rows of the code page its other
// letters too; in UTF-8 rows letters beyond ASCII match as typed.
//
// A search goes through the rows a slice at a time, so that a window can keep handling its
// events, and the user can stop it, on a page of ten million rows.

#include <QString>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "line_store.h"
#include "shown_code_page.h"

namespace logcompare {

struct SearchPattern {
  std::string singleByte;  // in the code page; empty when the text has no bytes there
  std::string utf8;
  bool ascii = false;  // both forms are the same bytes, and match in any row
  std::array<unsigned char, 256> foldSingleByte{};  // identity when case matters
  std::array<unsigned char, 256> foldAscii{};

  static SearchPattern Make(const QString& text, CodePage page, bool caseSensitive);
  bool empty() const { return utf8.empty(); }
};

struct RowPlace {
  std::size_t row = 0;
  std::size_t column = 0;  // a byte index into the row
};

class RowSearch {
 public:
  enum class Status { Searching, Found, NotFound };

  // A search of `rows` for the first match after `from`,
  // going forward, or the last one before it, going backward; at the end of the rows it goes
  // on from the other end, up to where it began.
  RowSearch(const LineStore& rows, SearchPattern pattern, RowPlace from, bool forward);

  // Looks at up to `rowBudget` more rows. Rows added or removed since the search began end it
  // without a match; rows changed in place are read as they are now.
  Status Step(std::size_t rowBudget);
  Status status() const { return status_; }

  // The match, once found: where it starts and its length in bytes, and whether the search
  // went past an end of the rows to find it.
  RowPlace match() const { return match_; }
  std::size_t matchLength() const { return matchLength_; }
  bool wrapped() const { return wrapped_; }
  // Rows looked at so far, out of RowCount() + 1 at most (the first row is looked at twice).
  std::size_t rowsSearched() const { return searched_; }

 private:
  // The match in `row` nearest to the search's start within the byte range [begin, end) of
  // match starts; false when there is none.
  bool FindInRow(std::size_t row, std::size_t begin, std::size_t end);
  bool FindForm(std::string_view bytes, const std::string& form,
                const std::array<unsigned char, 256>& fold, std::size_t begin, std::size_t end,
                std::size_t& at) const;

  const LineStore& rows_;
  std::size_t rowCount_;
  SearchPattern pattern_;
  RowPlace from_;
  bool forward_;
  std::size_t next_ = 0;  // the row to look at next
  std::size_t searched_ = 0;
  bool wrapped_ = false;
  Status status_ = Status::Searching;
  RowPlace match_;
  std::size_t matchLength_ = 0;
};

}  // namespace logcompare
