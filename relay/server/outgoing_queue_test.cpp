/*
 * Checks the queue from outside: what append takes in must come out of unsent in the same order
 * while mark_sent moves through it. Record counts, the byte limit and a long backlog are each
 * tried, against values worked out by hand or a plain string kept beside the queue.
 */
#include "relay/server/outgoing_queue.h"

#include <gtest/gtest.h>

#include <string>

namespace relay {
namespace {

using Records = std::vector<std::string_view>;

TEST(OutgoingQueue, SendsInOrderAndCountsTheRecordsCompleted) {
  OutgoingQueue queue;
  ASSERT_TRUE(queue.append("aaa"));
  ASSERT_TRUE(queue.append("bbbbbbb"));
  ASSERT_TRUE(queue.append("ccc"));
  EXPECT_EQ(queue.unsent(), "aaabbbbbbbccc");

  EXPECT_EQ(queue.mark_sent(2), 0u);  // part of the first
  EXPECT_EQ(queue.unsent(), "abbbbbbbccc");
  EXPECT_EQ(queue.sent_of_first(), 2u);
  EXPECT_EQ(queue.records(), (Records{"aaa", "bbbbbbb", "ccc"}));

  // Seven bytes are now sent in all: three finish "aaa" and four belong to "bbbbbbb", which
  // records() still gives whole.
  EXPECT_EQ(queue.mark_sent(5), 1u);  // the first's end and part of the second
  EXPECT_EQ(queue.records(), (Records{"bbbbbbb", "ccc"}));
  EXPECT_EQ(queue.sent_of_first(), 4u);

  EXPECT_EQ(queue.mark_sent(6), 2u);  // the rest at once
  EXPECT_TRUE(queue.empty());
  EXPECT_EQ(queue.records(), Records{});
  ASSERT_TRUE(queue.append("d"));
  EXPECT_EQ(queue.unsent(), "d");
}

TEST(OutgoingQueue, RefusesARecordThatWouldPassTheLimitAndTakesMoreOnceBytesAreSent) {
  OutgoingQueue queue(10);
  EXPECT_TRUE(queue.append("123456"));
  EXPECT_FALSE(queue.append("12345"));
  EXPECT_EQ(queue.unsent(), "123456");
  EXPECT_TRUE(queue.append("1234"));  // exactly at the limit
  EXPECT_FALSE(queue.append("x"));
  // Sent bytes make room even while their record is unfinished: 10 - 3 leaves 7 unsent, so exactly
  // three more fit.
  queue.mark_sent(3);
  EXPECT_TRUE(queue.append("xyz"));
  EXPECT_EQ(queue.unsent(), "4561234xyz");
  EXPECT_FALSE(queue.append(std::string(11, 'n')));
}

// A long backlog sent in small pieces: the bytes stay right while the sent front is dropped.
TEST(OutgoingQueue, KeepsTheUnsentBytesRightAcrossCompaction) {
  OutgoingQueue queue;
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    const std::string record(97 + i % 50, static_cast<char>('a' + i % 26));
    ASSERT_TRUE(queue.append(record));
    expected += record;
    if (i % 3 == 0) {
      // At i = 0 only 97 bytes are waiting, so the step is cut to what both the queue and
      // `expected` hold.
      const std::size_t step = std::min<std::size_t>(150, queue.unsent_size());
      queue.mark_sent(step);
      expected.erase(0, step);
    }
    ASSERT_EQ(queue.unsent(), expected) << i;
  }
  // Of 364500 bytes queued, 214553 are left here. The last call finds 553 and is given 1000, which
  // mark_sent cuts to the end of the buffer.
  std::size_t completed = 0;
  while (!queue.empty()) completed += queue.mark_sent(1000);
  EXPECT_GT(completed, 0u);
  EXPECT_EQ(queue.records(), Records{});
}

}  // namespace
}  // namespace relay
