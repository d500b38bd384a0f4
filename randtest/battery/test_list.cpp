#include "test_list.h"

#include <array>

#include "orders_test.h"
#include "transitions_test.h"
#include "word_serial_test.h"

namespace randtest {
namespace {

const std::array kTests = {
    entryOf<TransitionsTest>("how often each bit differs from the same bit of the value before", 1),
    entryOf<HighTriplesTest>("a serial test of the overlapping triples of the top four bits of "
                             "three successive values", 2),
    entryOf<LowTriplesTest>("the same of the bottom four bits", 2),
    entryOf<OnesTest>("a serial test of the number of ones in the lowest byte of five "
                      "successive values, in five classes", 4),
    entryOf<OrdersTest>("the order of size of five values, in blocks of five", 0),
};

}  // namespace

std::span<const TestEntry> batteryTests() {
  return kTests;
}

}  // namespace randtest
