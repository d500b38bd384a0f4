/*
 * Produces UTF-8 for a terminal from two kinds of input. Single-byte text is copied in runs of
 * plain ASCII, and each byte between runs is looked up in a table of ready spellings, where
 * controls are written as hex escapes. A QString goes unit by unit and gets control pictures
 * instead. Line feeds survive only in the QString route; in bytes, 0x0A comes out as the four
 * characters \x0A.
 */
#include "terminal_text.h"

#include "control_pictures.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "single_byte_codec.h"

namespace platform {
namespace {

struct Spelling {
  std::array<char, 4> text;
  std::uint8_t size;
};

bool isControl(unsigned char byte) {
  // 0x98 counts as a control because it decodes to U+0098, the only table entry in the C1 range.
  return byte < 0x20 || byte == 0x7F || byte == 0x98;
}

bool isPlainAscii(unsigned char byte) {
  return byte >= 0x20 && byte < 0x7F;
}

// Whether all eight bytes of `word` are plain ASCII (0x20 to 0x7E): no byte is below 0x20 and
// none above 0x7E, each tested on all eight bytes at once.
bool allPlainAscii(std::uint64_t word) {
  constexpr std::uint64_t ONES = 0x0101010101010101u;
  constexpr std::uint64_t HIGH = 0x8080808080808080u;
  // A byte below 0x20 borrows and sets its high bit: 0x1F - 0x20 gives 0xFF. A borrow can reach
  // the next byte only from such a byte, so a zero result is still exact.
  const std::uint64_t below = (word - ONES * 0x20) & ~word & HIGH;
  // Adding 1 leaves 0x7E at 0x7F but takes 0x7F to 0x80. Or-ing in the word catches bytes from
  // 0x80 up, including 0xFF, which wraps to 0.
  const std::uint64_t above = ((word + ONES * (127 - 0x7E)) | word) & HIGH;
  return (below | above) == 0;
}

// The end of the run of plain ASCII bytes that starts at `at`.
std::size_t plainRunEnd(std::string_view bytes, std::size_t at) {
  std::uint64_t word;
  // Reads whole words only while eight bytes remain; the byte loop below handles the tail and
  // finds the exact stop inside a word that failed.
  while (at + sizeof word <= bytes.size()) {
    std::memcpy(&word, bytes.data() + at, sizeof word);
    if (!allPlainAscii(word)) break;
    at += sizeof word;
  }
  while (at < bytes.size() && isPlainAscii(static_cast<unsigned char>(bytes[at]))) ++at;
  return at;
}

Spelling spell(unsigned char byte) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  if (isControl(byte)) return {{'\\', 'x', HEX[byte >> 4], HEX[byte & 0xF]}, 4};
  const char16_t code = decodeByte(byte).unicode();
  if (code < 0x80) return {{static_cast<char>(code)}, 1};
  if (code < 0x800) {
    return {{static_cast<char>(0xC0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3F))}, 2};
  }
  // Three bytes are enough for any single UTF-16 unit the decoder returns: byte 0x88 is U+20AC,
  // spelled E2 82 AC.
  return {{static_cast<char>(0xE0 | (code >> 12)), static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
           static_cast<char>(0x80 | (code & 0x3F))},
          3};
}

const std::array<Spelling, 256>& spellings() {
  static const std::array<Spelling, 256> table = [] {
    std::array<Spelling, 256> made{};
    // The counter is an int because an unsigned char would wrap to 0 before reaching 256.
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
    const std::size_t run = plainRunEnd(bytes, at);
    out.append(bytes.data() + at, run - at);
    // Without this stop, text that ends in a plain run would be indexed one past its end.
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
