/*
 * Helpers that read a text first cut it at its first NUL, through measure_text or as_text, and
 * only then search, compare or copy, so bytes behind that NUL have no effect. Comparison goes
 * through one constant table of folded bytes. The helpers at the end work on raw blocks and byte
 * counts and give NUL no meaning.
 */
#include "relay/shared/text_helpers.h"

#include <cstdlib>
#include <cstring>

namespace relay {

namespace {

constexpr std::array<unsigned char, 256> make_fold_table() {
  std::array<unsigned char, 256> table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<unsigned char>(i);
  for (unsigned char c = 'A'; c <= 'Z'; ++c) table[c] = static_cast<unsigned char>(c - 'A' + 'a');
  table[0x9D] = 0x9C;
  table[0xAE] = 0xAD;
  return table;
}

bool is_leading_blank(char c) {
  return c == ' ' || c == '\t';
}
bool is_visible(char c) {
  // Plain char may be signed; without the cast 0xA0 would be negative and trimmed as if it were a
  // blank.
  return static_cast<unsigned char>(c) >= 0x21;
}

std::string_view as_text(std::string_view view) {
  return view.substr(0, measure_text(view));
}

}  // namespace

// The initializer is a constant expression, so the table is filled before any dynamic initializer
// in another file can use it.
const std::array<unsigned char, 256> FOLD_TABLE = make_fold_table();

std::size_t measure_text(std::string_view text) {
  const std::size_t nul = text.find('\0');
  return nul == std::string_view::npos ? text.size() : nul;
}

// In place: the text keeps its memory, and nothing is copied when there are no leading blanks.
std::size_t trim_text(std::string& text) {
  std::size_t end = measure_text(text);
  std::size_t first = 0;
  while (first < end && is_leading_blank(text[first])) ++first;
  while (end > first && !is_visible(text[end - 1])) --end;
  // The tail is cut first because `end` counts from the original front. In " \t a b \r\n" `first`
  // is 3 and `end` is 6, which leaves "a b".
  text.resize(end);
  text.erase(0, first);
  return text.size();
}

int find_text(int start, std::string_view text, std::string_view pattern) {
  text = as_text(text);
  pattern = as_text(pattern);
  const auto length = static_cast<long>(text.size());
  const auto pattern_length = static_cast<long>(pattern.size());
  if (start < 1) return -2;
  // Tested before the upper limit of `start`, so a text no longer than the pattern gives -1
  // however large `start` is.
  if (pattern_length >= length) return -1;
  // The last usable start is where the whole pattern still fits: 4 for "d" in "abcd", so 5 gives
  // -2.
  if (start - 1 >= length - pattern_length + 1) return -2;
  for (long position = start - 1; position <= length - pattern_length; ++position) {
    if (text.substr(static_cast<std::size_t>(position), pattern.size()) == pattern) {
      return static_cast<int>(position + 1);
    }
  }
  return 0;
}

std::size_t compare_folded(std::string_view a, std::string_view b) {
  a = as_text(a);
  b = as_text(b);
  // Past its end a text reads as its NUL, which differs from every byte of the other text.
  for (std::size_t i = 0;; ++i) {
    const unsigned char x = i < a.size() ? FOLD_TABLE[static_cast<unsigned char>(a[i])] : 0;
    const unsigned char y = i < b.size() ? FOLD_TABLE[static_cast<unsigned char>(b[i])] : 0;
    if (x != y) return i + 1;
    // as_text left no NUL inside and no other byte folds to 0, so two zeros mean both texts ended
    // together.
    if (x == 0) return 0;
  }
}

std::size_t append_text(std::string& destination, std::string_view source, std::size_t offset) {
  source = as_text(source);
  // Cuts or pads to exactly `offset`: "alice bob" with offset 2 becomes "al" before the source
  // follows. `source` must not view `destination`, whose bytes may move here.
  destination.resize(offset, '\0');
  destination.append(source);
  return offset + source.size();
}

std::string& join_texts(std::string& destination, std::initializer_list<std::string_view> texts) {
  destination.resize(measure_text(destination));
  for (std::string_view text : texts) destination.append(as_text(text));
  return destination;
}

void copy_text(std::string_view source, std::string& destination) {
  destination.assign(as_text(source));
}

void copy_bytes(const void* source, void* destination, std::size_t count) {
  // memcpy must not get null pointers even for zero bytes; the test lets an empty copy pass them.
  if (count > 0) std::memcpy(destination, source, count);
}

void fill_value(void* destination, std::size_t count, std::uint32_t value) {
  auto* bytes = static_cast<unsigned char*>(destination);
  for (std::size_t word = 0; word < count / 4; ++word) {
    // Copying bytes instead of storing through a 32-bit pointer lets `destination` have any
    // alignment.
    std::memcpy(bytes + word * 4, &value, sizeof value);
  }
}

void* task_alloc(std::size_t count) {
  // malloc(0) may return nullptr, so one byte is requested to keep nullptr a sign of failure only.
  return std::malloc(count == 0 ? 1 : count);
}

void task_free(void* block) {
  std::free(block);
}

}  // namespace relay
