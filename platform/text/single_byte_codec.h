#pragma once
// The kit's one mapping between its single-byte text and what Qt displays: Windows-1251 for
// every byte value. The one byte that code page leaves undefined (0x98) maps to U+0098, so
// decoding and encoding again gives back the same bytes for all 256 values.

#include <QChar>
#include <QString>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

QChar decodeByte(unsigned char byte);
QString decodeSingleByte(std::string_view bytes);

// Whether a character has a byte in the mapping. Input that the kit stores as bytes is checked
// with these first, so nothing typed or pasted is changed without a word.
bool isEncodable(QChar ch);
// The first character of the text that has no byte, if any.
std::optional<QChar> firstUnencodable(const QString& text);

// Characters outside the mapping become '?', as Windows does for text it cannot represent.
char encodeChar(QChar ch);
std::string encodeSingleByte(const QString& text);

}  // namespace platform
