#pragma once
// Text that the kit writes to a terminal: UTF-8, with nothing a terminal would take as a
// control sequence. Two forms, for two kinds of reader:
//
// - Log lines (the relay log's echo): bytes that are control characters in the kit's code page
//   (below 0x20, 0x7F and 0x98) are written as \xHH, so a peer's bytes are shown exactly and
//   cannot act on the terminal; every other byte becomes the UTF-8 of its character in the kit's
//   mapping (single_byte_codec.h), so Cyrillic text reads correctly.
// - Messages for a person (message boxes' copy, the command line's answers): line breaks stay,
//   other control characters become control pictures and the C1 controls (U+0080 to U+009F)
//   the replacement character.

#include <QString>
#include <string>
#include <string_view>

namespace platform {

void appendTerminalText(std::string& out, std::string_view bytes);
std::string terminalText(std::string_view bytes);

std::string terminalMessageText(const QString& text);

}  // namespace platform
