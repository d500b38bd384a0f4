#pragma once
// Small generators for the battery's tests: a good one, and flawed ones from their published
// definitions, each writing a block of 32-bit values.

#include <cstdint>
#include <vector>

namespace randtest::testing {

// SplitMix64 (Steele, Lea and Flood, "Fast splittable pseudorandom number generators", 2014),
// the high half of each output: a good generator.
class SplitMix {
 public:
  explicit SplitMix(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next64() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::uint32_t operator()() { return static_cast<std::uint32_t>(next64() >> 32); }

 private:
  std::uint64_t state_;
};

// Marsaglia, "Xorshift RNGs", Journal of Statistical Software 8 (14), 2003.
class Xorshift32 {
 public:
  std::uint32_t operator()() {
    x_ ^= x_ << 13;
    x_ ^= x_ >> 17;
    x_ ^= x_ << 5;
    return x_;
  }

 private:
  std::uint32_t x_ = 2463534242u;
};

// Marsaglia's 64-bit xorshift (13, 7, 17), the low half of each state.
class Xorshift64 {
 public:
  std::uint32_t operator()() {
    x_ ^= x_ << 13;
    x_ ^= x_ >> 7;
    x_ ^= x_ << 17;
    return static_cast<std::uint32_t>(x_);
  }

 private:
  std::uint64_t x_ = 88172645463325252ull;
};

class Xorshift128 {
 public:
  std::uint32_t operator()() {
    const std::uint32_t t = x_ ^ (x_ << 11);
    x_ = y_;
    y_ = z_;
    z_ = w_;
    w_ = w_ ^ (w_ >> 19) ^ (t ^ (t >> 8));
    return w_;
  }

 private:
  std::uint32_t x_ = 123456789, y_ = 362436069, z_ = 521288629, w_ = 88675123;
};

// The additive lagged Fibonacci generator x[n] = x[n - short] + x[n - long] (Knuth, TAOCP 2,
// section 3.2.2), started from a good generator.
class LaggedFibonacci {
 public:
  LaggedFibonacci(unsigned shortLag, unsigned longLag)
      : shortLag_(shortLag), longLag_(longLag), ring_(longLag) {
    SplitMix seed(7);
    for (auto& value : ring_) value = seed();
  }
  std::uint32_t operator()() {
    const std::uint32_t value =
        ring_[(next_ + longLag_ - shortLag_) % longLag_] + ring_[next_];  // x[n-s] + x[n-l]
    ring_[next_] = value;
    next_ = (next_ + 1) % longLag_;
    return value;
  }

 private:
  unsigned shortLag_;
  unsigned longLag_;
  std::vector<std::uint32_t> ring_;
  unsigned next_ = 0;
};

// Kirkpatrick and Stoll's R250 ("A very fast shift-register sequence random number generator",
// J. Comput. Phys. 40, 1981): x[n] = x[n - 103] xor x[n - 250], seeded as they seed it, from
// random words with words 3, 10, ..., 220 made a triangle so that the bit columns are
// independent; the lower words of the triangle have no upper bits.
class R250 {
 public:
  R250() : ring_(250) {
    SplitMix seed(17);
    for (auto& value : ring_) value = seed();
    std::uint32_t mask = 0xFFFFFFFFu;
    std::uint32_t top = 0x80000000u;
    for (unsigned k = 0; k < 32; ++k, mask >>= 1, top >>= 1) {
      ring_[7 * k + 3] = (ring_[7 * k + 3] & mask) | top;
    }
  }
  std::uint32_t operator()() {
    const std::uint32_t value = ring_[next_] ^ ring_[(next_ + 147) % 250];
    ring_[next_] = value;
    next_ = (next_ + 1) % 250;
    return value;
  }

 private:
  std::vector<std::uint32_t> ring_;
  unsigned next_ = 0;
};

template <class Generator>
std::vector<std::uint32_t> valuesOf(Generator generator, std::size_t count) {
  std::vector<std::uint32_t> values(count);
  for (auto& value : values) value = generator();
  return values;
}

}  // namespace randtest::testing
