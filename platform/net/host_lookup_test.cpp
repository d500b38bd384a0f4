// Host names through the system's resolver, without the network: a name of the hosts file, a
// name that cannot exist, and the answer that comes back on the caller's event loop.

#include "host_lookup.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <algorithm>
#include <memory>

namespace platform {
namespace {

using Addresses = std::vector<SocketAddress>;

SocketAddress ipv4Loopback() { return {0x7F000001u, 0}; }
SocketAddress ipv6Loopback() { return *parseIpv6Address("::1"); }

bool holds(const Addresses& addresses, const SocketAddress& address) {
  return std::find(addresses.begin(), addresses.end(), address) != addresses.end();
}

TEST(ResolveHost, GivesEveryAddressOfBothFamiliesOrNothing) {
  EXPECT_TRUE(holds(resolveHost("localhost"), ipv4Loopback()));
  EXPECT_EQ(resolveHost("::1"), Addresses{ipv6Loopback()});
  EXPECT_EQ(resolveHost("127.0.0.1"), Addresses{ipv4Loopback()});
  EXPECT_EQ(resolveHost("no-such-host.invalid"), Addresses{});
  EXPECT_EQ(resolveHost(""), Addresses{});
  // The all-ones address is no server, however it comes.
  EXPECT_EQ(resolveHost("255.255.255.255"), Addresses{});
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
  Addresses local;
  Addresses unknown{ipv4Loopback()};
  lookup.start("localhost", [&](Addresses a) {
    local = a;
    ++answers;
  });
  lookup.start("no-such-host.invalid", [&](Addresses a) {
    unknown = a;
    ++answers;
  });
  EXPECT_EQ(answers, 0);  // never inside start()
  ASSERT_TRUE(processEventsUntil([&] { return answers == 2; }));
  EXPECT_TRUE(holds(local, ipv4Loopback()));
  EXPECT_EQ(unknown, Addresses{});
}

TEST(HostLookup, AnswerForALookupThatIsGoneIsDropped) {
  auto answered = std::make_shared<bool>(false);
  {
    QObject context;
    HostLookup lookup(context);
    lookup.start("localhost", [answered](Addresses) { *answered = true; });
  }
  // Another lookup's answer shows when the first one's would have come.
  QObject context;
  HostLookup later(context);
  bool later_answered = false;
  later.start("localhost", [&](Addresses) { later_answered = true; });
  ASSERT_TRUE(processEventsUntil([&] { return later_answered; }));
  QCoreApplication::processEvents();
  EXPECT_FALSE(*answered);
}

}  // namespace
}  // namespace platform
