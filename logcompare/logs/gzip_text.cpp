#include "gzip_text.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>

#include <libdeflate.h>
#include <zlib.h>

namespace logcompare {
namespace {

struct InflateStream {
  z_stream stream{};
  InflateStream() {
    // 16 + 15: a gzip wrapper around a window of up to 32 KiB.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) throw std::bad_alloc();
  }
  ~InflateStream() { inflateEnd(&stream); }
};

// A first guess at the text's size: the last member's trailer holds its length modulo 2^32,
// which is exact for the usual single member below 4 GiB. But the last four bytes may be
// something else (bytes after the last member, a damaged file), so the guess never passes
// what the compressed bytes can hold: deflate makes at most 1032 bytes of one.
std::size_t GuessSize(std::string_view compressed) {
  std::uint32_t stated = 0;
  if (compressed.size() >= 4) std::memcpy(&stated, compressed.data() + compressed.size() - 4, 4);
  const std::size_t floor = compressed.size() * 4 + 4096;
  const std::size_t ceiling = compressed.size() * 1032 + 4096;
  return std::clamp<std::size_t>(stated + std::size_t{1}, floor, ceiling);
}

// A block twice as large holding the same bytes.
ByteBlock Enlarged(ByteBlock& block) {
  const std::string_view held = block.View();
  ByteBlock larger = ByteBlock::WithCapacity(std::max<std::size_t>(held.size() * 2, 1 << 20));
  std::memcpy(larger.FreeSpace(), held.data(), held.size());
  larger.Grow(held.size());
  return larger;
}

// The usual gzip log in one go with libdeflate, which inflates it in about half zlib's time
// but needs room for the whole text up front: the size guess, exact for the usual single
// member below 4 GiB. Nothing when the text does not fit there or the data is not whole and
// valid: the streaming inflate then starts again and tells what is wrong.
std::optional<ByteBlock> InflateInOneGo(std::string_view compressed) {
  const std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)>
      decompressor(libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
  if (!decompressor) throw std::bad_alloc();
  ByteBlock text = ByteBlock::WithCapacity(GuessSize(compressed));
  std::size_t consumed = 0;
  do {
    std::size_t read = 0;
    std::size_t written = 0;
    const libdeflate_result result = libdeflate_gzip_decompress_ex(
        decompressor.get(), compressed.data() + consumed, compressed.size() - consumed,
        text.FreeSpace(), text.FreeCapacity(), &read, &written);
    if (result != LIBDEFLATE_SUCCESS) return std::nullopt;
    consumed += read;
    text.Grow(written);
    // Another member may follow; anything else after the end is ignored, as below.
  } while (StartsLikeGzip(compressed.substr(consumed)));
  return text;
}

// The same by zlib's streaming inflate, which grows the text as it goes.
InflatedText InflateStreaming(std::string_view compressed) {
  InflateStream zlib;
  z_stream& stream = zlib.stream;
  ByteBlock text = ByteBlock::WithCapacity(GuessSize(compressed));
  std::size_t consumed = 0;
  constexpr std::size_t kStep = std::numeric_limits<uInt>::max();
  for (;;) {
    if (text.FreeCapacity() == 0) text = Enlarged(text);
    const std::size_t inputLeft = compressed.size() - consumed;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data() + consumed));
    stream.avail_in = static_cast<uInt>(std::min(inputLeft, kStep));
    stream.next_out = reinterpret_cast<Bytef*>(text.FreeSpace());
    stream.avail_out = static_cast<uInt>(std::min(text.FreeCapacity(), kStep));
    const uInt inputBefore = stream.avail_in;
    const uInt outputBefore = stream.avail_out;
    const int status = inflate(&stream, Z_NO_FLUSH);
    consumed += inputBefore - stream.avail_in;
    text.Grow(outputBefore - stream.avail_out);
    if (status == Z_STREAM_END) {
      // Another member may follow; anything else after the end is ignored.
      if (!StartsLikeGzip(compressed.substr(consumed))) return {InflateOutcome::Inflated, std::move(text)};
      if (inflateReset(&stream) != Z_OK) return {InflateOutcome::Corrupt, {}};
      continue;
    }
    if (status == Z_MEM_ERROR) throw std::bad_alloc();
    if (status == Z_DATA_ERROR || status == Z_NEED_DICT || status == Z_STREAM_ERROR) {
      return {InflateOutcome::Corrupt, {}};
    }
    // Z_OK or Z_BUF_ERROR: no progress is possible only when the input has run out.
    const bool progressed = stream.avail_in != inputBefore || stream.avail_out != outputBefore;
    if (!progressed && consumed == compressed.size()) return {InflateOutcome::CutShort, {}};
  }
}

}  // namespace

bool StartsLikeGzip(std::string_view bytes) {
  return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1F &&
         static_cast<unsigned char>(bytes[1]) == 0x8B;
}

InflatedText InflateGzip(std::string_view compressed) {
  if (std::optional<ByteBlock> text = InflateInOneGo(compressed)) {
    return {InflateOutcome::Inflated, std::move(*text)};
  }
  return InflateStreaming(compressed);
}

}  // namespace logcompare
