#include "zoo_generators.h"

#include <algorithm>
#include <array>
#include <bit>
#include <random>

namespace zoo {
namespace {

// SplitMix64 (Steele, Lea and Flood, "Fast splittable pseudorandom number generators",
// OOPSLA 2014; the form of Vigna's splitmix64.c): a Weyl sequence through a 64-bit mixer.
// Also spreads a seed over a generator's state.
struct SplitMix64 {
  std::uint64_t x;
  std::uint64_t next64() {
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  std::uint32_t next32() { return static_cast<std::uint32_t>(next64() >> 32); }
  // A nonzero 32-bit value.
  std::uint32_t nonzero32() {
    for (;;) {
      if (const std::uint32_t v = next32(); v != 0) return v;
    }
  }
};

SplitMix64 spreader(std::optional<std::uint64_t> seed) { return {seed.value_or(0)}; }

template <class Steps>
class Stepped final : public Generator {
 public:
  explicit Stepped(Steps steps) : steps_(steps) {}
  void fill(std::span<std::uint32_t> out) override {
    for (std::uint32_t& value : out) value = steps_.next();
  }

 private:
  Steps steps_;
};

template <class Steps>
std::unique_ptr<Generator> stepped(Steps steps) {
  return std::make_unique<Stepped<Steps>>(steps);
}

// ---- flawed -------------------------------------------------------------------------------

// Marsaglia, "Xorshift RNGs", Journal of Statistical Software 8(14), 2003: the 32-bit
// generator with shifts (13, 17, 5) and its example seed 2463534242.
struct Xorshift32 {
  std::uint32_t y;
  std::uint32_t next() {
    y ^= y << 13;
    y ^= y >> 17;
    y ^= y << 5;
    return y;
  }
};

// The same paper's 64-bit generator, shifts (13, 7, 17), example seed 88172645463325252; the
// low 32 bits of each value, as a cast to a 32-bit word gives them.
struct Xorshift64Low {
  std::uint64_t x;
  std::uint32_t next() {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return static_cast<std::uint32_t>(x);
  }
};

// The same paper's xor128, shifts (11, 8, 19), with its four example seeds.
struct Xorshift128 {
  std::uint32_t x, y, z, w;
  std::uint32_t next() {
    const std::uint32_t t = x ^ (x << 11);
    x = y;
    y = z;
    z = w;
    w = w ^ (w >> 19) ^ (t ^ (t >> 8));
    return w;
  }
};

// The additive lagged Fibonacci generator X[n] = X[n-Short] + X[n-Long] mod 2^32 (Knuth, The
// Art of Computer Programming 2, 3rd ed., 3.2.2, eq. (7), after Mitchell and Moore; Long = 55,
// Short = 24 there, and x^10 + x^7 + 1 is the smallest of its primitive trinomials). Its
// period needs one odd value among the first Long.
template <int Short, int Long>
struct LaggedFibonacciAdd {
  std::array<std::uint32_t, Long> ring{};
  int oldest = 0;  // X[n-Long]
  std::uint32_t next() {
    int lagShort = oldest + Long - Short;
    if (lagShort >= Long) lagShort -= Long;
    const std::uint32_t v = ring[oldest] + ring[lagShort];
    ring[oldest] = v;
    if (++oldest == Long) oldest = 0;
    return v;
  }
  static LaggedFibonacciAdd seeded(std::optional<std::uint64_t> seed) {
    LaggedFibonacciAdd g;
    SplitMix64 s = spreader(seed);
    for (std::uint32_t& v : g.ring) v = s.next32();
    g.ring[0] |= 1;
    return g;
  }
};

// Marsaglia's multiply-with-carry pair, as posted to sci.stat.math on 20 January 1999
// ("Random numbers for C: The END?"): z = 36969 (z & 65535) + (z >> 16), w = 18000 (w &
// 65535) + (w >> 16), the value (z << 16) + w, with the seeds of the posting.
struct Mwc1616 {
  std::uint32_t z, w;
  std::uint32_t next() {
    z = 36969 * (z & 65535) + (z >> 16);
    w = 18000 * (w & 65535) + (w >> 16);
    return (z << 16) + w;
  }
  static Mwc1616 seeded(SplitMix64& s) {
    // 0 and a * 2^16 - 1 are the fixed points of each half.
    return {1 + s.next32() % (36969u * 65536u - 2), 1 + s.next32() % (18000u * 65536u - 2)};
  }
};

// Knuth's MMIX generator (TAOCP 2, 3.3.4, Table 1, line 26): X = 6364136223846793005 X +
// 1442695040888963407 mod 2^64. High: the top 32 bits of each state; Low: the bottom 32, whose
// bit k has period 2^(k+1).
template <bool High>
struct Lcg64Mmix {
  std::uint64_t x;
  std::uint32_t next() {
    x = 6364136223846793005ULL * x + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(High ? x >> 32 : x);
  }
};

// drand48 (POSIX, the Open Group base definitions of drand48()): X = 0x5DEECE66D X + 0xB mod
// 2^48, seeded as srand48 seeds it (the seed's low 32 bits above 0x330E); the top 32 bits of
// each state, as mrand48 and jrand48 give them.
struct Drand48High {
  std::uint64_t x;
  std::uint32_t next() {
    x = (0x5DEECE66DULL * x + 0xB) & ((1ULL << 48) - 1);
    return static_cast<std::uint32_t>(x >> 16);
  }
  static Drand48High fromSrand48(std::uint32_t seed) {
    return {(static_cast<std::uint64_t>(seed) << 16) | 0x330E};
  }
};

// An LCG of 16-bit state, X = 25173 X + 13849 mod 2^16 (a full-period pair by Knuth's Theorem
// 3.2.1.2A: c odd, a = 1 mod 4), as 16-bit machines used them; two states make a value, the
// first in the high half. Its period is 2^16 states, 32768 values.
struct Lcg16 {
  std::uint16_t x;
  std::uint16_t step() {
    x = static_cast<std::uint16_t>(25173u * x + 13849u);
    return x;
  }
  std::uint32_t next() {
    const std::uint32_t high = step();
    return (high << 16) | step();
  }
};

// Park and Miller's "minimal standard", X = 16807 X mod (2^31 - 1) ("Random number generators:
// good ones are hard to find", CACM 31(10), 1988): the 31-bit states as they are, so bit 31 is
// always 0. From X = 1 the 10000th state is 1043618065.
struct Minstd {
  std::uint32_t x;
  std::uint32_t next() {
    x = static_cast<std::uint32_t>(16807ULL * x % 2147483647ULL);
    return x;
  }
  static Minstd seeded(SplitMix64& s) { return {1 + s.next32() % 2147483646u}; }
};

// IBM's RANDU (System/360 Scientific Subroutine Package, 1968), X = 65539 X mod 2^31 from an
// odd X: the 31-bit states as they are. Every three successive states lie on 15 planes.
struct Randu {
  std::uint32_t x;
  std::uint32_t next() {
    x = (65539u * x) & 0x7fffffffu;
    return x;
  }
};

// The 32-bit LCG of Numerical Recipes in C, 2nd ed. (Press et al., 1992, 7.1, "ranqd1"): X =
// 1664525 X + 1013904223 mod 2^32, every bit of the state.
struct Lcg32 {
  std::uint32_t x;
  std::uint32_t next() {
    x = 1664525u * x + 1013904223u;
    return x;
  }
};

// Kirkpatrick and Stoll's R250 ("A very fast shift-register sequence random number generator",
// J. Comput. Phys. 40, 1981): X[n] = X[n-103] xor X[n-250], linear over GF(2). Seeded as they
// seed it: random words, then words 3, 10, ..., 220 made a triangle so that the 32 bit columns
// are independent.
struct R250 {
  std::array<std::uint32_t, 250> ring{};
  int oldest = 0;  // X[n-250]
  std::uint32_t next() {
    int lag103 = oldest + 147;
    if (lag103 >= 250) lag103 -= 250;
    const std::uint32_t v = ring[oldest] ^ ring[lag103];
    ring[oldest] = v;
    if (++oldest == 250) oldest = 0;
    return v;
  }
  static R250 seeded(std::optional<std::uint64_t> seed) {
    R250 g;
    SplitMix64 s = spreader(seed);
    for (std::uint32_t& v : g.ring) v = s.next32();
    std::uint32_t mask = 0xffffffffu, top = 0x80000000u;
    for (int k = 0; k < 32; ++k, mask >>= 1, top >>= 1) {
      g.ring[7 * k + 3] = (g.ring[7 * k + 3] & mask) | top;
    }
    return g;
  }
};

// Marsaglia and Zaman's subtract-with-borrow ("A new class of random number generators", Ann.
// Appl. Probab. 1(3), 1991) on 32-bit words with lags 10 and 24: X[n] = X[n-10] - X[n-24] -
// borrow, as the C++ library's subtract_with_carry_engine defines it (and seeds it).
struct SubtractWithBorrow {
  std::subtract_with_carry_engine<std::uint32_t, 32, 10, 24> engine;
  std::uint32_t next() { return engine(); }
};

// A Weyl sequence, X = X + 2654435769 mod 2^32 (the increment nearest 2^32 / golden ratio):
// evenly spread, and each value the one before plus a constant.
struct Weyl32 {
  std::uint32_t x;
  std::uint32_t next() { return x += 0x9e3779b9u; }
};

// ---- good -----------------------------------------------------------------------------------

// O'Neill's PCG32, XSH RR 64/32 ("PCG: a family of simple fast space-efficient statistically
// good algorithms for random number generation", HMC-CS-2014-0905, 2014; as pcg32_srandom_r
// of the minimal C library seeds it). Without a seed: the demo's 42 and sequence 54.
struct Pcg32 {
  std::uint64_t state = 0, inc = 1;
  std::uint32_t next() {
    const std::uint64_t old = state;
    state = old * 6364136223846793005ULL + inc;
    const auto xorshifted = static_cast<std::uint32_t>(((old >> 18) ^ old) >> 27);
    const auto rot = static_cast<int>(old >> 59);
    return std::rotr(xorshifted, rot);
  }
  static Pcg32 fromSeedAndSequence(std::uint64_t initState, std::uint64_t sequence) {
    Pcg32 g;
    g.inc = (sequence << 1) | 1;
    g.next();
    g.state += initState;
    g.next();
    return g;
  }
  static Pcg32 seeded(std::optional<std::uint64_t> seed) {
    if (!seed) return fromSeedAndSequence(42, 54);
    SplitMix64 s{*seed};
    const std::uint64_t initState = s.next64();
    return fromSeedAndSequence(initState, s.next64());
  }
};

// Blackman and Vigna's xoshiro128** ("Scrambled linear pseudorandom number generators", ACM
// TOMS 47(4), 2021; xoshiro128starstar.c). Without a seed: the state {1, 2, 3, 4}.
struct Xoshiro128StarStar {
  std::array<std::uint32_t, 4> s;
  std::uint32_t next() {
    const std::uint32_t result = std::rotl(s[1] * 5, 7) * 9;
    const std::uint32_t t = s[1] << 9;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = std::rotl(s[3], 11);
    return result;
  }
};

// SplitMix64 itself, the high 32 bits of each value. Without a seed: the state 1234567.
struct SplitMix64High {
  SplitMix64 g;
  std::uint32_t next() { return g.next32(); }
};

// Doty-Humphrey's sfc32, the small fast chaotic generator with a counter (published with his
// PractRand battery, 2010-2014): 128 bits of state, the counter guaranteeing a period of at
// least 2^32. Seeded as its author seeds it from 64 bits: a = 0, b and c the seed's halves,
// counter 1, then 12 values thrown away.
struct Sfc32 {
  std::uint32_t a, b, c, counter;
  std::uint32_t next() {
    const std::uint32_t t = a + b + counter++;
    a = b ^ (b >> 9);
    b = c + (c << 3);
    c = std::rotl(c, 21) + t;
    return t;
  }
  static Sfc32 seeded(std::uint64_t seed) {
    Sfc32 g{0, static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32), 1};
    for (int i = 0; i < 12; ++i) g.next();
    return g;
  }
};

// A 64-bit counter through a mixer, the high 32 bits of each mixed value. Murmur: the 64-bit
// finaliser fmix64 of Appleby's MurmurHash3 (2011), made for hash keys: on successive counts
// its values show their origin within a gigabyte, so it stands with the flawed. Rrmxmx:
// Evensen's rrmxmx ("Better, stronger mixer and a test procedure", 2018), made to pass even
// on counters.
struct MurmurMixer {
  static std::uint64_t mix(std::uint64_t k) {
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    k *= 0xc4ceb9fe1a85ec53ULL;
    return k ^ (k >> 33);
  }
};
struct RrmxmxMixer {
  static std::uint64_t mix(std::uint64_t v) {
    v ^= std::rotr(v, 49) ^ std::rotr(v, 24);
    v *= 0x9fb21c651e98df25ULL;
    v ^= v >> 28;
    v *= 0x9fb21c651e98df25ULL;
    return v ^ (v >> 28);
  }
};
template <class Mixer>
struct MixedCounter {
  std::uint64_t counter;
  std::uint32_t next() { return static_cast<std::uint32_t>(Mixer::mix(counter++) >> 32); }
};

// Matsumoto and Nishimura's Mersenne Twister MT19937 (ACM TOMACS 8(1), 1998), as the C++
// library defines and seeds it; without a seed its default 5489. Linear over GF(2), but only in
// 19937 bits: good at every size these runs reach.
struct MersenneTwister {
  std::mt19937 engine;
  std::uint32_t next() { return static_cast<std::uint32_t>(engine()); }
};

// ---- good generators with a planted flaw --------------------------------------------------------
// Each flaw is made on PCG32's values; where it is made only some of the time, the choice comes
// from a second PCG32 on another sequence, so the coin does not disturb the values themselves.

struct PlantedBase {
  Pcg32 values, coins;
  std::uint32_t coinWord = 0;
  int coinBits = 0;
  bool coin() {  // true half of the time
    if (coinBits == 0) {
      coinWord = coins.next();
      coinBits = 32;
    }
    --coinBits;
    const bool heads = (coinWord & 1) != 0;
    coinWord >>= 1;
    return heads;
  }
  static PlantedBase seeded(std::optional<std::uint64_t> seed) {
    const Pcg32 values = Pcg32::seeded(seed);
    SplitMix64 s = spreader(seed);
    return {values, Pcg32::fromSeedAndSequence(s.next64(), 0x636f696e), 0, 0};
  }
};

// Bit 16 is always bit 3 xor bit 9.
struct XorBit16 {
  PlantedBase base;
  std::uint32_t next() {
    const std::uint32_t v = base.values.next();
    const std::uint32_t planted = ((v >> 3) ^ (v >> 9)) & 1;
    return (v & ~(1u << 16)) | (planted << 16);
  }
};

// Half of the time, bits 12-15 are those of the value given two values back.
struct CopyBits12To15 {
  PlantedBase base;
  std::uint32_t back1 = 0, back2 = 0;
  std::uint32_t next() {
    std::uint32_t v = base.values.next();
    if (base.coin()) v = (v & ~0xf000u) | (back2 & 0xf000u);
    back2 = back1;
    back1 = v;
    return v;
  }
};

// Bit 13 is always 1.
struct StuckBit13 {
  PlantedBase base;
  std::uint32_t next() { return base.values.next() | (1u << 13); }
};

// Half of the time, a value of more than 16 ones after a value of more than 16 ones is drawn
// again: heavy words follow heavy words too seldom, though each word alone is nearly fair.
struct WeightPairs {
  PlantedBase base;
  bool lastHeavy = false;
  std::uint32_t next() {
    std::uint32_t v = base.values.next();
    if (lastHeavy && std::popcount(v) > 16 && base.coin()) v = base.values.next();
    lastHeavy = std::popcount(v) > 16;
    return v;
  }
};

// One value in 256, its high 16 bits are those of the value given 1000 values back: a 16-bit
// value comes back after exactly 1000 values far more often than chance makes it.
struct Repeat16Lag1000 {
  PlantedBase base;
  std::array<std::uint32_t, 1000> ring{};
  int oldest = 0;
  std::uint32_t next() {
    std::uint32_t v = base.values.next();
    bool copy = true;
    for (int i = 0; i < 8; ++i) copy = base.coin() && copy;
    if (copy) v = (v & 0xffffu) | (ring[oldest] & 0xffff0000u);
    ring[oldest] = v;
    if (++oldest == 1000) oldest = 0;
    return v;
  }
};

// ---- the table ------------------------------------------------------------------------------

using Seed = std::optional<std::uint64_t>;

template <class Planted>
std::unique_ptr<Generator> planted(Seed seed) {
  Planted g{};
  g.base = PlantedBase::seeded(seed);
  return stepped(g);
}

const ZooEntry kZoo[] = {
    {"xorshift32", "Marsaglia's 32-bit xorshift (13, 17, 5)", true,
     [](Seed seed) {
       return stepped(Xorshift32{seed ? spreader(seed).nonzero32() : 2463534242u});
     }},
    {"xorshift64-low", "Marsaglia's 64-bit xorshift (13, 7, 17), low 32 bits", true,
     [](Seed seed) {
       std::uint64_t x = 88172645463325252ULL;
       if (seed) {
         SplitMix64 s{*seed};
         do x = s.next64(); while (x == 0);
       }
       return stepped(Xorshift64Low{x});
     }},
    {"xorshift128", "Marsaglia's xor128 (11, 8, 19)", true,
     [](Seed seed) {
       if (!seed) return stepped(Xorshift128{123456789, 362436069, 521288629, 88675123});
       SplitMix64 s{*seed};
       return stepped(Xorshift128{s.next32(), s.next32(), s.next32(), s.nonzero32()});
     }},
    {"lfib-add-7-10", "additive lagged Fibonacci, lags 7 and 10", true,
     [](Seed seed) { return stepped(LaggedFibonacciAdd<7, 10>::seeded(seed)); }},
    {"lfib-add-24-55", "additive lagged Fibonacci, lags 24 and 55", true,
     [](Seed seed) { return stepped(LaggedFibonacciAdd<24, 55>::seeded(seed)); }},
    {"mwc1616", "Marsaglia's pair of 16-bit multiply-with-carry generators", true,
     [](Seed seed) {
       if (!seed) return stepped(Mwc1616{362436069, 521288629});
       SplitMix64 s{*seed};
       return stepped(Mwc1616::seeded(s));
     }},
    {"lcg64-high", "Knuth's MMIX 64-bit LCG, high 32 bits", true,
     [](Seed seed) { return stepped(Lcg64Mmix<true>{spreader(seed).next64()}); }},
    {"lcg64-low", "Knuth's MMIX 64-bit LCG, low 32 bits", true,
     [](Seed seed) { return stepped(Lcg64Mmix<false>{spreader(seed).next64()}); }},
    {"drand48-high", "drand48's 48-bit LCG, high 32 bits", true,
     [](Seed seed) {
       return stepped(Drand48High::fromSrand48(seed ? spreader(seed).next32() : 0));
     }},
    {"lcg16", "a 16-bit-state LCG, two states a value", true,
     [](Seed seed) {
       return stepped(Lcg16{static_cast<std::uint16_t>(spreader(seed).next32())});
     }},
    {"minstd", "Park and Miller's minimal standard (31 bits)", true,
     [](Seed seed) {
       if (!seed) return stepped(Minstd{1});
       SplitMix64 s{*seed};
       return stepped(Minstd::seeded(s));
     }},
    {"randu", "IBM's RANDU (31 bits)", true,
     [](Seed seed) { return stepped(Randu{seed ? (spreader(seed).next32() | 1u) & 0x7fffffffu : 1u}); }},
    {"lcg32", "Numerical Recipes' 32-bit LCG, every bit", true,
     [](Seed seed) { return stepped(Lcg32{seed ? spreader(seed).next32() : 0u}); }},
    {"r250", "Kirkpatrick and Stoll's R250, xor of lags 103 and 250", true,
     [](Seed seed) { return stepped(R250::seeded(seed)); }},
    {"swb32-10-24", "Marsaglia and Zaman's subtract-with-borrow, 32-bit words, lags 10 and 24",
     true,
     [](Seed seed) {
       SubtractWithBorrow g;
       if (seed) g.engine.seed(spreader(seed).nonzero32());
       return stepped(g);
     }},
    {"weyl32", "a Weyl sequence, step 2654435769", true,
     [](Seed seed) { return stepped(Weyl32{seed ? spreader(seed).next32() : 0u}); }},
    {"counter-murmur", "a 64-bit counter through MurmurHash3's fmix64, high 32 bits", true,
     [](Seed seed) { return stepped(MixedCounter<MurmurMixer>{spreader(seed).next64()}); }},
    {"pcg32-xor-bit16", "PCG32 with bit 16 = bit 3 xor bit 9", true, planted<XorBit16>},
    {"pcg32-copy-bits12-15", "PCG32 with bits 12-15 copied from two values back half the time",
     true, planted<CopyBits12To15>},
    {"pcg32-stuck-bit13", "PCG32 with bit 13 always 1", true, planted<StuckBit13>},
    {"pcg32-weight-pairs", "PCG32 redrawing half its heavy words after a heavy word", true,
     planted<WeightPairs>},
    {"pcg32-repeat16-lag1000", "PCG32 with one value in 256 taking its high 16 bits from 1000 back",
     true, planted<Repeat16Lag1000>},
    {"pcg32", "O'Neill's PCG32 (XSH RR 64/32)", false,
     [](Seed seed) { return stepped(Pcg32::seeded(seed)); }},
    {"xoshiro128ss", "Blackman and Vigna's xoshiro128**", false,
     [](Seed seed) {
       if (!seed) return stepped(Xoshiro128StarStar{{1, 2, 3, 4}});
       SplitMix64 s{*seed};
       return stepped(Xoshiro128StarStar{{s.next32(), s.next32(), s.next32(), s.nonzero32()}});
     }},
    {"splitmix64-high", "SplitMix64, high 32 bits", false,
     [](Seed seed) { return stepped(SplitMix64High{{seed.value_or(1234567)}}); }},
    {"sfc32", "Doty-Humphrey's sfc32", false,
     [](Seed seed) { return stepped(Sfc32::seeded(seed ? spreader(seed).next64() : 0)); }},
    {"counter-rrmxmx", "a 64-bit counter through Evensen's rrmxmx, high 32 bits", false,
     [](Seed seed) { return stepped(MixedCounter<RrmxmxMixer>{spreader(seed).next64()}); }},
    {"mt19937", "Matsumoto and Nishimura's Mersenne Twister MT19937", false,
     [](Seed seed) {
       MersenneTwister g;
       if (seed) g.engine.seed(spreader(seed).next32());
       return stepped(g);
     }},
};

}  // namespace

std::span<const ZooEntry> zooGenerators() { return kZoo; }

const ZooEntry* findGenerator(std::string_view name) {
  const auto found = std::find_if(std::begin(kZoo), std::end(kZoo),
                                  [&](const ZooEntry& entry) { return name == entry.name; });
  return found == std::end(kZoo) ? nullptr : &*found;
}

}  // namespace zoo
