#pragma once
// The 32 per-bit tallies of the counted values. Counting one value touches four 64-bit words
// (one byte-wide lane per bit) instead of 32 separate counters; the lanes are folded into the
// 64-bit tallies before a byte can overflow and whenever the tallies are read. At a billion
// values a second the tallies would last for centuries.

#include <array>
#include <cstdint>

namespace randtest {

// Entry b has byte j set to 1 where bit j of b is 1.
constexpr std::array<std::uint64_t, 256> makeSpreadTable() {
  std::array<std::uint64_t, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    for (unsigned bit = 0; bit < 8; ++bit) {
      if ((byte >> bit) & 1u) table[byte] |= std::uint64_t{1} << (8 * bit);
    }
  }
  return table;
}

class BitTally {
 public:
  // Eight one-byte lanes per word: lane j of word k counts bit 8k + j.
  using Lanes = std::array<std::uint64_t, 4>;
  // A lane holds at most this many values before it must be folded.
  static constexpr unsigned kMaxPending = 255;

  static void addTo(Lanes& lanes, std::uint32_t value) {
    lanes[0] += kSpread[value & 0xFFu];
    lanes[1] += kSpread[(value >> 8) & 0xFFu];
    lanes[2] += kSpread[(value >> 16) & 0xFFu];
    lanes[3] += kSpread[value >> 24];
  }

  void add(std::uint32_t value) {
    addTo(lanes_, value);
    if (++pending_ == kMaxPending) fold();
  }

  // Adds lanes that were filled elsewhere with at most kMaxPending values.
  void merge(const Lanes& lanes) {
    for (unsigned bit = 0; bit < 32; ++bit) counts_[bit] += laneValue(lanes, bit);
  }

  // Adds counts kept elsewhere, bit 0 first.
  void addCounts(const std::array<std::uint64_t, 32>& counts) {
    for (unsigned bit = 0; bit < 32; ++bit) counts_[bit] += counts[bit];
  }

  std::uint64_t count(unsigned bit) const {
    fold();
    return counts_[bit];
  }
  const std::array<std::uint64_t, 32>& counts() const {
    fold();
    return counts_;
  }

  void set(unsigned bit, std::uint64_t value) {
    fold();
    counts_[bit] = value;
  }
  void clear() {
    counts_ = {};
    lanes_ = {};
    pending_ = 0;
  }

 private:
  static constexpr std::array<std::uint64_t, 256> kSpread = makeSpreadTable();

  static std::uint32_t laneValue(const Lanes& lanes, unsigned bit) {
    return static_cast<std::uint32_t>((lanes[bit / 8] >> (8 * (bit % 8))) & 0xFFu);
  }

  void fold() const {
    if (pending_ == 0) return;
    for (unsigned bit = 0; bit < 32; ++bit) counts_[bit] += laneValue(lanes_, bit);
    lanes_ = {};
    pending_ = 0;
  }

  mutable std::array<std::uint64_t, 32> counts_{};
  mutable Lanes lanes_{};
  mutable unsigned pending_ = 0;
};

}  // namespace randtest
