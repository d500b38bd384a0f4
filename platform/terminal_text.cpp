/*
 * Filters text one UTF-16 unit at a time, testing for line feed and the C1 range before
 * controlPicture, which would turn U+000A into U+240A and return U+009B unchanged.
 */
#include "terminal_text.h"

#include "control_pictures.h"

namespace platform {

std::string terminalText(const QString& text) {
  QString safe;
  safe.reserve(text.size());
  for (QChar ch : text) {
    const char16_t code = ch.unicode();
    if (code == u'\n') {
      safe += ch;
    } else if (code >= 0x80 && code <= 0x9F) {
      safe += QChar(QChar::ReplacementCharacter);
    } else {
      safe += controlPicture(ch);
    }
  }
  return safe.toStdString();
}

}  // namespace platform
