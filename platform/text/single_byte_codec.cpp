/*
 * Splits the byte values into three ranges: below 0x80 a byte is its own code, from 0xC0 a fixed
 * offset applies, and a table covers the 64 values between. Encoding goes back through the same
 * ranges, with a map built from that same table, so the two directions agree. The encodability
 * checks and the encoder both rest on byteFor, so a character reported as encodable is never
 * replaced.
 */
#include "single_byte_codec.h"

#include <array>
#include <unordered_map>

namespace platform {
namespace {

// Bytes 0x80..0xBF; 0xC0..0xFF are the contiguous block U+0410..U+044F.
constexpr std::array<char16_t, 64> kHighTable = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

const std::unordered_map<char16_t, unsigned char>& reverseHighTable() {
  // Built once, on the first call that needs it, and only read afterwards.
  static const auto table = [] {
    std::unordered_map<char16_t, unsigned char> map;
    for (std::size_t i = 0; i < kHighTable.size(); ++i) {
      // Index 8 holds U+20AC, so that character maps back to 0x80 + 8 = 0x88.
      map.emplace(kHighTable[i], static_cast<unsigned char>(0x80 + i));
    }
    return map;
  }();
  return table;
}

}  // namespace

QChar decodeByte(unsigned char byte) {
  if (byte < 0x80) return QChar(static_cast<char16_t>(byte));
  if (byte >= 0xC0) return QChar(static_cast<char16_t>(0x0410 + (byte - 0xC0)));
  return QChar(kHighTable[byte - 0x80]);
}

QString decodeSingleByte(std::string_view bytes) {
  // The contents may start uninitialized because each byte yields exactly one QChar, so the loop
  // fills the whole string.
  QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  QChar* out = text.data();
  for (char byte : bytes) *out++ = decodeByte(static_cast<unsigned char>(byte));
  return text;
}

namespace {

std::optional<char> byteFor(QChar ch) {
  const char16_t code = ch.unicode();
  if (code < 0x80) return static_cast<char>(code);
  if (code >= 0x0410 && code <= 0x044F) return static_cast<char>(0xC0 + (code - 0x0410));
  const auto& reverse = reverseHighTable();
  const auto found = reverse.find(code);
  if (found == reverse.end()) return std::nullopt;
  return static_cast<char>(found->second);
}

}  // namespace

bool isEncodable(QChar ch) { return byteFor(ch).has_value(); }

std::optional<QChar> firstUnencodable(const QString& text) {
  for (QChar ch : text) {
    if (!isEncodable(ch)) return ch;
  }
  return std::nullopt;
}

char encodeChar(QChar ch) { return byteFor(ch).value_or('?'); }

std::string encodeSingleByte(const QString& text) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(text.size()));
  // A character beyond U+FFFF is two surrogate units in a QString, neither of which has a byte, so
  // it becomes two question marks.
  for (QChar ch : text) bytes.push_back(encodeChar(ch));
  return bytes;
}

}  // namespace platform
