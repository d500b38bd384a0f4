/*
 * Converts between bytes and characters in the code pages on offer. Windows-1251 goes through the
 * platform codec, Latin-1 takes each byte as its own character number, and Windows-1252 differs
 * from that just in 0x80 to 0x9F, where one table serves both directions. DecodeByte and
 * EncodeChar hold the rules for a single character, and the functions for whole texts build on
 * them or on the codec.
 */
#include "shown_code_page.h"

#include "single_byte_codec.h"

namespace logcompare {
namespace {

// Bytes 0x80 to 0x9F of Windows-1252; the five it leaves undefined keep their own number.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

CodePage CodePageFromKey(std::string_view key) {
  for (const CodePageInfo& info : kCodePages) {
    if (key == info.key) return info.page;
  }
  return CodePage::Windows1251;
}

const CodePageInfo& InfoOf(CodePage page) {
  for (const CodePageInfo& info : kCodePages) {
    if (info.page == page) return info;
  }
  // Each page in the enum has an entry, so this serves only a value outside it. The reference
  // stays valid because kCodePages has static storage.
  return kCodePages.front();
}

QChar DecodeByte(CodePage page, unsigned char byte) {
  switch (page) {
    case CodePage::Windows1251:
      return platform::decodeByte(byte);
    case CodePage::Windows1252:
      if (byte >= 0x80 && byte < 0xA0) return QChar(kWindows1252High[byte - 0x80]);
      return QChar(static_cast<char16_t>(byte));
    case CodePage::Latin1:
      return QChar(static_cast<char16_t>(byte));
  }
  return QChar(static_cast<char16_t>(byte));
}

QString DecodeBytes(CodePage page, std::string_view bytes) {
  if (page == CodePage::Windows1251) return platform::decodeSingleByte(bytes);
  // One byte gives one QChar, so the length is known beforehand. The string starts uninitialized,
  // and the loop has to fill every place.
  QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    text[static_cast<qsizetype>(i)] = DecodeByte(page, static_cast<unsigned char>(bytes[i]));
  }
  return text;
}

std::optional<unsigned char> EncodeChar(CodePage page, QChar ch) {
  const char16_t code = ch.unicode();
  switch (page) {
    case CodePage::Windows1251:
      if (!platform::isEncodable(ch)) return std::nullopt;
      return static_cast<unsigned char>(platform::encodeChar(ch));
    case CodePage::Windows1252:
      // U+0080 to U+009F must not pass here as their own numbers. The table decides: U+0081 is
      // listed and gives 0x81, while U+0080 is not and has no byte, since 0x80 is the euro sign.
      if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<unsigned char>(code);
      for (std::size_t k = 0; k < kWindows1252High.size(); ++k) {
        if (kWindows1252High[k] == code) return static_cast<unsigned char>(0x80 + k);
      }
      return std::nullopt;
    case CodePage::Latin1:
      if (code <= 0xFF) return static_cast<unsigned char>(code);
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<QChar> FirstUnencodable(CodePage page, const QString& text) {
  for (const QChar ch : text) {
    if (!EncodeChar(page, ch)) return ch;
  }
  return std::nullopt;
}

std::string EncodeText(CodePage page, const QString& text) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(text.size()));
  // The '?' keeps one byte for each QChar even when the text was not checked with FirstUnencodable
  // first.
  for (const QChar ch : text) bytes += static_cast<char>(EncodeChar(page, ch).value_or('?'));
  return bytes;
}

}  // namespace logcompare
