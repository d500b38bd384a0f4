/*
 * Builds one constant table with an entry for each test class and hands it out as a read-only
 * view. Each entry pairs the class's own key, name and minimum count, which entryOf reads from its
 * static members, with a description and a look-back given here. No test object exists until a
 * caller invokes an entry's make, which returns a new one that the caller owns.
 */
#include "test_list.h"

#include <array>

#include "birthday_spacings.h"
#include "bit_rank.h"
#include "middle_triples.h"
#include "nibble_repeats.h"
#include "ones_windows.h"
#include "orders_test.h"
#include "repeat_gaps.h"
#include "transitions_test.h"
#include "weight_words.h"
#include "word_rank.h"
#include "word_serial_test.h"

namespace randtest {
namespace {

// The second argument must match how far back the class reads: words of four weights need the 3
// values before the newest, and windows of 65536 blocks of eight values need 65536 * 8 = 524288 =
// 1 << 19. Separate blocks or matrices take 0. Descriptions that begin "the same" lean on the
// entry above, so moving or inserting entries can change their meaning. The array's size is
// deduced from the entries.
const std::array kTests = {
    entryOf<TransitionsTest>("how often each bit differs from the same bit of the value before", 1),
    entryOf<HighTriplesTest>("a serial test of the overlapping triples of the top four bits of "
                             "three successive values",
                             2),
    entryOf<LowTriplesTest>("the same of the bottom four bits", 2),
    entryOf<OnesTest>("a serial test of the number of ones in the lowest byte of five "
                      "successive values, in five classes",
                      4),
    entryOf<OrdersTest>("the order of size of five values, in blocks of five", 0),
    entryOf<Rank32Test>("the rank over GF(2) of 32 x 32 bit matrices, each row one value, in "
                        "three classes; a matrix six or more ranks short fails on its own",
                        0),
    entryOf<Rank256Test>("the same of 256 x 256 bit matrices, each row eight values", 0),
    entryOf<BitRankTest>("the rank of 64 x 64 bit matrices of each single bit of 4096 "
                         "successive values, summed over the 32 bits",
                         0),
    entryOf<TriplesBits4To15Test>("a serial test of the overlapping triples of each nibble of "
                                  "bits 4 to 15 of three successive values",
                                  2),
    entryOf<TriplesBits16To27Test>("the same of the nibbles of bits 16 to 27", 2),
    entryOf<WeightWordsTest>("a serial test of the number of ones of four successive values, in "
                             "five classes (of two values until 65536 are counted)",
                             3),
    entryOf<NibbleRepeatsTest>("how often each nibble equals the same nibble 1 to 16 values "
                               "back",
                               16),
    entryOf<GapsHighTest>("how many values back the same upper 16 bits last came; a distance "
                          "up to 4096 that comes far too often fails on its own",
                          1u << 17),
    entryOf<GapsLowTest>("the same of the lower 16 bits", 1u << 17),
    entryOf<OnesWindowsTest>("the difference between the ones of the two halves of each window "
                             "of 2 to 65536 blocks of eight values, across the whole bit stream",
                             1u << 19),
    entryOf<BirthdaySpacingsTest>("the birthday spacings of 131072 points, each the lowest six "
                                  "bits of eight successive values",
                                  0),
};

}  // namespace

// The span points into kTests, which has static storage, so callers may keep it or an entry's
// address after the call.
std::span<const TestEntry> batteryTests() {
  return kTests;
}

}  // namespace randtest
