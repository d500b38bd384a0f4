#pragma once
// Text and buffer helpers of the relay programs. Texts are single-byte and end at their first NUL:
// a helper that takes a std::string_view reads it only up to a NUL it may hold, and a helper that
// writes a std::string leaves it without a NUL. Where a helper copies, the source comes first.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace relay {

// Maps every byte to itself except 'A'..'Z' to 'a'..'z', 0x9D to 0x9C and 0xAE to 0xAD.
extern const std::array<unsigned char, 256> FOLD_TABLE;

// The number of bytes before the first NUL (or the whole view when it holds none).
std::size_t measure_text(std::string_view text);

// Drops leading spaces and tabs and everything after the last byte that is '!' (0x21) or above,
// bytes compared as unsigned; the text is first cut at its first NUL. Returns the new length.
std::size_t trim_text(std::string& text);

// The 1-based position of the first occurrence of `pattern` in `text` at or after position
// `start`; 0 when there is none; -1 when the pattern is not shorter than the text (so a one-byte
// text never contains a one-byte pattern); -2 when `start` lies outside the text.
int find_text(int start, std::string_view text, std::string_view pattern);

// 0 when both texts are equal after mapping each byte through FOLD_TABLE, otherwise the 1-based
// position of the first byte that differs.
std::size_t compare_folded(std::string_view a, std::string_view b);

// Writes `source` into `destination` at `offset` and ends the text there; the bytes before the
// offset stay (NULs are added when the destination is shorter). Returns offset + source's length.
std::size_t append_text(std::string& destination, std::string_view source, std::size_t offset);

// Appends each text in turn to the end of the text already in `destination`; returns it.
std::string& join_texts(std::string& destination, std::initializer_list<std::string_view> texts);

// Replaces `destination` with the text of `source`.
void copy_text(std::string_view source, std::string& destination);

// Copies `count` bytes; the two areas do not overlap.
void copy_bytes(const void* source, void* destination, std::size_t count);

// Stores `value` into the first count / 4 whole 32-bit words of `destination`; the last 1 to 3
// bytes of a count that is no multiple of 4 are left as they are.
void fill_value(void* destination, std::size_t count, std::uint32_t value);

// A block of `count` bytes, or nullptr when none can be had; give it back with task_free.
void* task_alloc(std::size_t count);
void task_free(void* block);

}  // namespace relay
