#pragma once
// How typed or pasted text is stored in the line it goes into. A line keeps its encoding: a
// UTF-8 line takes UTF-8 and a line in a code page that page's bytes; a line of ASCII alone
// takes the page's bytes where they hold the text, and UTF-8 where they do not. The bytes must
// also leave every row shown as the user saw it with the text put in: bytes that would make a
// line read in another encoding, and so change the characters around them, are refused.

#include <QString>
#include <optional>
#include <string>

#include "line_store.h"
#include "shown_code_page.h"
#include "text_editor.h"

namespace logcompare {

// The bytes to put in place of [from, to) of `rows` for `typed`, which may hold line breaks
// (CR LF, CR or LF); none when the line cannot store the text as it is shown in `page`.
std::optional<std::string> BytesForTypedText(const LineStore& rows, TextPosition from,
                                             TextPosition to, const QString& typed, CodePage page);

// The character of `text` to name when a paste is refused: the first that has no byte in the
// page, else the first beyond ASCII, else the first; 0 for no text.
char32_t CharacterToName(const QString& text, CodePage page);

}  // namespace logcompare
