// Host names through the system's resolver, without the network: a name of the hosts file, a
// name that cannot exist, and the answer that comes back on the caller's event loop.

#include "host_lookup.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <memory>

namespace platform {
namespace {

TEST(ResolveIpv4, GivesTheFirstIpv4AddressOrNothing) {
  EXPECT_EQ(resolveIpv4("localhost"), 0x7F000001u);
  EXPECT_EQ(resolveIpv4("no-such-host.invalid"), std::nullopt);
  EXPECT_EQ(resolveIpv4(""), std::nullopt);
  // The all-ones address is no server, however it comes.
  EXPECT_EQ(resolveIpv4("255.255.255.255"), std::nullopt);
}

// Waits, handling events, until `done` or a generous limit for a slow resolver.
template <typename Done>
bool processEventsUntil(Done done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 30000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  return done();
}

TEST(HostLookup, AnswersOnTheCallersEventLoop) {
  QObject context;
  HostLookup lookup(context);
  int answers = 0;
  std::optional<std::uint32_t> local = 1;
  std::optional<std::uint32_t> unknown = 1;
  lookup.start("localhost", [&](std::optional<std::uint32_t> a) {
    local = a;
    ++answers;
  });
  lookup.start("no-such-host.invalid", [&](std::optional<std::uint32_t> a) {
    unknown = a;
    ++answers;
  });
  EXPECT_EQ(answers, 0);  // never inside start()
  ASSERT_TRUE(processEventsUntil([&] { return answers == 2; }));
  EXPECT_EQ(local, 0x7F000001u);
  EXPECT_EQ(unknown, std::nullopt);
}

TEST(HostLookup, AnswerForALookupThatIsGoneIsDropped) {
  auto answered = std::make_shared<bool>(false);
  {
    QObject context;
    HostLookup lookup(context);
    lookup.start("localhost", [answered](std::optional<std::uint32_t>) { *answered = true; });
  }
  // Another lookup's answer shows when the first one's would have come.
  QObject context;
  HostLookup later(context);
  bool later_answered = false;
  later.start("localhost", [&](std::optional<std::uint32_t>) { later_answered = true; });
  ASSERT_TRUE(processEventsUntil([&] { return later_answered; }));
  QCoreApplication::processEvents();
  EXPECT_FALSE(*answered);
}

}  // namespace
}  // namespace platform
