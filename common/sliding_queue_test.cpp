#include "common/sliding_queue.h"

#include <gtest/gtest.h>

#include <deque>

namespace common {
namespace {

// Against std::deque through a pattern of pushes and pops that crosses every compaction point:
// the queue must read the same items, by index and by iteration, at every step.
TEST(SlidingQueue, ReadsLikeADequeThroughGrowthAndCompaction) {
  SlidingQueue<int> queue;
  std::deque<int> expected;
  int next = 0;
  for (int round = 0; round < 200; ++round) {
    const int pushes = (round * 7) % 13;
    const int pops = (round * 5) % 11;
    for (int i = 0; i < pushes; ++i) {
      queue.push_back(next);
      expected.push_back(next++);
    }
    for (int i = 0; i < pops && !expected.empty(); ++i) {
      ASSERT_EQ(queue.front(), expected.front());
      queue.pop_front();
      expected.pop_front();
    }
    ASSERT_EQ(queue.size(), expected.size());
    ASSERT_EQ(queue.empty(), expected.empty());
    for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(queue[i], expected[i]);
    ASSERT_TRUE(std::equal(queue.begin(), queue.end(), expected.begin(), expected.end()));
  }
}

TEST(SlidingQueue, EmptiesAndReleasesOnlyALargeBlock) {
  SlidingQueue<int> queue;
  for (int i = 0; i < 100; ++i) queue.push_back(i);
  queue.release_if_larger(8);  // not empty: kept
  EXPECT_EQ(queue.size(), 100u);
  queue.clear();
  EXPECT_TRUE(queue.empty());
  queue.release_if_larger(8);
  EXPECT_TRUE(queue.empty());
  queue.push_back(7);
  EXPECT_EQ(queue.front(), 7);
}

}  // namespace
}  // namespace common
