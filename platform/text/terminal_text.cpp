#include "terminal_text.h"

#include "control_pictures.h"

#include <array>
#include <cstdint>

#include "single_byte_codec.h"

namespace platform {
namespace {

struct Spelling {
  std::array<char, 4> text;
  std::uint8_t size;
};

bool isControl(unsigned char byte) {
  return byte < 0x20 || byte == 0x7F || byte == 0x98;
}

bool isPlainAscii(unsigned char byte) {
  return byte >= 0x20 && byte < 0x7F;
}

Spelling spell(unsigned char byte) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  if (isControl(byte)) return {{'\\', 'x', HEX[byte >> 4], HEX[byte & 0xF]}, 4};
  const char16_t code = decodeByte(byte).unicode();
  if (code < 0x80) return {{static_cast<char>(code)}, 1};
  if (code < 0x800) {
    return {{static_cast<char>(0xC0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3F))}, 2};
  }
  return {{static_cast<char>(0xE0 | (code >> 12)), static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
           static_cast<char>(0x80 | (code & 0x3F))},
          3};
}

const std::array<Spelling, 256>& spellings() {
  static const std::array<Spelling, 256> table = [] {
    std::array<Spelling, 256> made{};
    for (int byte = 0; byte < 256; ++byte) made[byte] = spell(static_cast<unsigned char>(byte));
    return made;
  }();
  return table;
}

}  // namespace

void appendTerminalText(std::string& out, std::string_view bytes) {
  const auto& table = spellings();
  std::size_t at = 0;
  while (at < bytes.size()) {
    // Log lines are mostly plain ASCII: copy such runs whole.
    std::size_t run = at;
    while (run < bytes.size() && isPlainAscii(static_cast<unsigned char>(bytes[run]))) ++run;
    out.append(bytes.data() + at, run - at);
    if (run == bytes.size()) break;
    const Spelling& spelling = table[static_cast<unsigned char>(bytes[run])];
    out.append(spelling.text.data(), spelling.size);
    at = run + 1;
  }
}

std::string terminalText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  appendTerminalText(out, bytes);
  return out;
}

std::string terminalMessageText(const QString& text) {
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
