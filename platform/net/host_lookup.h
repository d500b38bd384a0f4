#pragma once
// Host names looked up through the system's resolver (its hosts file, DNS, ...) on a thread of
// their own, so that a window never waits for a slow or unreachable name server.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "socket_address.h"

class QObject;

namespace platform {

// Every address, IPv4 and IPv6, that the resolver gives for `name` (port 0), in the order the
// system prefers them, which is the order to try them in; waits for it. Empty when the name is
// unknown or the lookup fails; the all-ones IPv4 address is left out.
std::vector<SocketAddress> resolveHost(const std::string& name);

class HostLookup {
 public:
  using Answer = std::function<void(std::vector<SocketAddress>)>;

  // Answers run on the thread of `context`, from its event loop.
  explicit HostLookup(QObject& context);
  // Answers still to come are dropped; lookups under way end on their own threads.
  ~HostLookup();
  HostLookup(const HostLookup&) = delete;
  HostLookup& operator=(const HostLookup&) = delete;

  // Returns at once; `answer` runs later with resolveHost's result.
  void start(std::string name, Answer answer);

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace platform
