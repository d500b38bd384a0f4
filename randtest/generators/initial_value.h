#pragma once
// Reading the initial value that the user types: a hexadecimal number of up to 8 significant
// digits, without sign or prefix, between any blanks or control characters.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace randtest {

// The number, or the message that refuses the text.
std::variant<std::uint32_t, std::string> parseInitialValue(std::string_view text);

}  // namespace randtest
