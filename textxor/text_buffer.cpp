/*
 * Narrows a view from both ends without copying, so the result is valid only while its source is.
 */
#include "text_buffer.h"

namespace textxor {
namespace {

bool IsBlank(char ch) {
  // Where char is signed, codes above 127 would compare as negative and be trimmed without the
  // cast.
  return static_cast<unsigned char>(ch) <= 32;
}

}  // namespace

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace textxor
