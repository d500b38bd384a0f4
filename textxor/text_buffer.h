#pragma once
// The fixed text buffers of the XOR tool and the character rules they are checked against.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace textxor {

// Texts and buffers never hold more than this many characters.
inline constexpr std::size_t kMaxChars = 64;

// Printable means a code from 32 to 126; control characters, 127 and 128 to 255 are not.
constexpr bool IsPrintable(unsigned char ch) {
  return ch >= 32 && ch <= 126;
}

// A length and 64 character positions. Positions past the length stay 0, so the hex view
// can always show all 64 of them.
struct TextBuffer {
  std::uint8_t length = 0;
  std::array<unsigned char, kMaxChars> chars{};  // position 1 is chars[0]

  void clear() {
    length = 0;
    chars.fill(0);
  }

  // The characters at positions 1 to length.
  std::string text() const {
    return std::string(reinterpret_cast<const char*>(chars.data()), length);
  }
};

// Removes leading and trailing characters of codes 0 to 32 (blanks and control characters).
std::string_view TrimBlanks(std::string_view text);

}  // namespace textxor
