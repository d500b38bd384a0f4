#pragma once
// The inner loop of the orders test: the order of size of each block of five successive values,
// counted in 120 cells. Where the processor has AVX2, eight blocks are ranked at once.

#include <cstdint>
#include <span>

namespace randtest {

// The rank of the order of five values among the 120 orders (the Lehmer code: for each value
// in turn, how many later ones are smaller). Equal values count as not smaller.
inline unsigned orderIndexOf(const std::uint32_t (&v)[5]) {
  const unsigned c0 = (v[1] < v[0]) + (v[2] < v[0]) + (v[3] < v[0]) + (v[4] < v[0]);
  const unsigned c1 = (v[2] < v[1]) + (v[3] < v[1]) + (v[4] < v[1]);
  const unsigned c2 = (v[3] < v[2]) + (v[4] < v[2]);
  const unsigned c3 = v[4] < v[3];
  return ((c0 * 4 + c1) * 3 + c2) * 2 + c3;
}

// Adds one to the cell of the order of each block of five in `values`, whose size is a
// multiple of five.
void countOrders(std::span<const std::uint32_t> values, std::uint64_t* orders);

// The same one block at a time, whatever the processor.
void countOrdersOneByOne(std::span<const std::uint32_t> values, std::uint64_t* orders);

}  // namespace randtest
