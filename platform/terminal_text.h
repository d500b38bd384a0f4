#pragma once
// Text that the kit writes to a terminal: UTF-8, with nothing a terminal would take as a
// control sequence.

#include <QString>
#include <string>

namespace platform {

// Line breaks stay; other control characters become control pictures and the C1 controls
// (U+0080 to U+009F) the replacement character.
std::string terminalText(const QString& text);

}  // namespace platform
