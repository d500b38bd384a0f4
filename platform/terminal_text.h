#pragma once
// The kit's single-byte text as it may go to a terminal: bytes that are control characters in
// the kit's code page (below 0x20, 0x7F and 0x98) are written as \xHH, so nothing received can
// act as a control sequence; every other byte becomes the UTF-8 of its character in the kit's
// mapping (single_byte_codec.h), so Cyrillic text reads correctly.

#include <string>
#include <string_view>

namespace platform {

void appendTerminalText(std::string& out, std::string_view bytes);
std::string terminalText(std::string_view bytes);

}  // namespace platform
