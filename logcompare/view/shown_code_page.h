#pragma once
// The code page in which the log pages show rows that are not UTF-8: Windows-1251 as the kit
// has always shown them, or one of the Western pages. Only the shown text depends on it; what
// is compared and saved stays the bytes as loaded. Every page here maps each byte to one
// character and back, the few bytes a page leaves undefined to the control character of the
// same number, so no byte is lost or merged with another.

#include <QString>
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace logcompare {

enum class CodePage { Windows1251, Windows1252, Latin1 };

struct CodePageInfo {
  CodePage page;
  const char* key;    // as remembered in the settings
  const char* title;  // as the View menu names it
};

inline constexpr std::array<CodePageInfo, 3> kCodePages = {{
    {CodePage::Windows1251, "windows-1251", "Windows-1251 (Cyrillic)"},
    {CodePage::Windows1252, "windows-1252", "Windows-1252 (Western)"},
    {CodePage::Latin1, "iso-8859-1", "ISO-8859-1 (Latin-1)"},
}};

// The page remembered under `key`; Windows-1251 for an unknown or empty key.
CodePage CodePageFromKey(std::string_view key);
const CodePageInfo& InfoOf(CodePage page);

QChar DecodeByte(CodePage page, unsigned char byte);
QString DecodeBytes(CodePage page, std::string_view bytes);
// The byte of `ch` in the page, if it has one.
std::optional<unsigned char> EncodeChar(CodePage page, QChar ch);
// The first character of `text` without a byte in the page, if any.
std::optional<QChar> FirstUnencodable(CodePage page, const QString& text);
// `text` in the page; only for text that FirstUnencodable passes.
std::string EncodeText(CodePage page, const QString& text);

}  // namespace logcompare
