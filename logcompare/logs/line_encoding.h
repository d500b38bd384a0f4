#pragma once
// How a row's bytes are shown: as UTF-8 when they are valid UTF-8 and hold a byte above 127,
// otherwise one byte to a character in the kit's Windows-1251 mapping. Rows of ASCII alone
// read the same either way. Nothing is converted: the bytes stay as they are.

#include <cstddef>
#include <string_view>

namespace logcompare {

// Strictly valid UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF) with at
// least one byte above 127.
bool IsUtf8Row(std::string_view row);

// Whether the row holds a byte above 127.
bool HasHighByte(std::string_view row);

// The byte length of the character that starts at `at` in a row shown as UTF-8 (`utf8`), or 1.
std::size_t CharacterLength(std::string_view row, std::size_t at, bool utf8);

// The start of the character that holds byte `at` (at most the row's length).
std::size_t CharacterStart(std::string_view row, std::size_t at, bool utf8);

}  // namespace logcompare
