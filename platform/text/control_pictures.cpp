/*
 * Converts between control codes and their pictures one UTF-16 unit at a time, by a fixed offset
 * for codes 0 to 31 and a separate pair for DEL. The string functions change a copy unit by unit,
 * so the length and every position stay the same.
 */
#include "control_pictures.h"

#include <optional>

#include "single_byte_codec.h"

namespace platform {
namespace {

constexpr char16_t kFirstPicture = 0x2400;  // NUL; the 32 codes below 32 follow in order
constexpr char16_t kDeletePicture = 0x2421;
constexpr char16_t kDelete = 0x7F;

std::optional<QChar> controlOf(QChar ch) {
  const char16_t code = ch.unicode();
  // U+2409 gives 0x2409 - 0x2400 = 0x09, a tab. U+2420 is the first code past the range and yields
  // nothing.
  if (code >= kFirstPicture && code < kFirstPicture + 0x20) {
    return QChar(static_cast<char16_t>(code - kFirstPicture));
  }
  if (code == kDeletePicture) return QChar(kDelete);
  return std::nullopt;
}

}  // namespace

QChar controlPicture(QChar ch) {
  const char16_t code = ch.unicode();
  if (code < 0x20) return QChar(static_cast<char16_t>(kFirstPicture + code));
  if (code == kDelete) return QChar(kDeletePicture);
  return ch;
}

QString withControlPictures(const QString& text) {
  QString shown = text;
  for (QChar& ch : shown) ch = controlPicture(ch);
  return shown;
}

QString withoutControlPictures(const QString& text) {
  QString plain = text;
  for (QChar& ch : plain) ch = controlOf(ch).value_or(ch);
  return plain;
}

bool isControlPicture(QChar ch) {
  return controlOf(ch).has_value();
}

bool isEncodableOrControlPicture(QChar ch) {
  return isEncodable(ch) || controlOf(ch).has_value();
}

}  // namespace platform
