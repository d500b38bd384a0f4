#include "file_name.h"

#include <QByteArray>
#include <QUrl>

#include "line_encoding.h"
#include "single_byte_codec.h"

namespace logcompare {
namespace {

constexpr char16_t kEscapeBase = 0xDC00;  // + a byte of 0x80 or above

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// The length of the valid UTF-8 character at `at`, or 0 when the bytes there are none.
std::size_t Utf8CharacterAt(std::string_view bytes, std::size_t at) {
  for (std::size_t length = 2; length <= 4 && at + length <= bytes.size(); ++length) {
    const std::string_view candidate = bytes.substr(at, length);
    // A strictly valid character of `length` bytes is valid UTF-8 holding a high byte.
    if (IsUtf8Row(candidate)) return length;
  }
  return 0;
}

}  // namespace

QString FileNameFromBytes(std::string_view bytes) {
  QString name;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte < 0x80) {
      name += QChar(byte);
      ++at;
      continue;
    }
    const std::size_t length = Utf8CharacterAt(bytes, at);
    if (length == 0) {
      name += QChar(static_cast<char16_t>(kEscapeBase + byte));
      ++at;
    } else {
      name += QString::fromUtf8(bytes.data() + at, static_cast<qsizetype>(length));
      at += length;
    }
  }
  return name;
}

std::string FileNameBytes(const QString& name) {
  std::string bytes;
  for (qsizetype i = 0; i < name.size(); ++i) {
    const char16_t unit = name[i].unicode();
    if (QChar::isHighSurrogate(unit) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
      AppendUtf8(bytes, QChar::surrogateToUcs4(unit, name[i + 1].unicode()));
      ++i;
    } else if (unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF) {
      bytes.push_back(static_cast<char>(unit - kEscapeBase));
    } else {
      AppendUtf8(bytes, unit);
    }
  }
  return bytes;
}

QString FileNameFromUrl(const QUrl& url) {
  // The decoded forms of QUrl turn bytes that are not UTF-8 into U+FFFD; the encoded path
  // keeps them as percent escapes.
  const QByteArray encoded = url.path(QUrl::FullyEncoded).toLatin1();
  const QByteArray bytes = QByteArray::fromPercentEncoding(encoded);
  return FileNameFromBytes(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

QString ShownFileName(const QString& name) {
  const std::string bytes = FileNameBytes(name);
  if (!HasHighByte(bytes) || IsUtf8Row(bytes)) return name;
  return platform::decodeSingleByte(bytes);
}

}  // namespace logcompare
