#pragma once
// Host names looked up through the system's resolver (its hosts file, DNS, ...) on a thread of
// their own, so that a window never waits for a slow or unreachable name server.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QObject;

namespace platform {

// The first IPv4 address the resolver gives for `name` (host byte order), waiting for it; nothing
// when the name is unknown, the lookup fails, or the name is the all-ones address.
std::optional<std::uint32_t> resolveIpv4(const std::string& name);

class HostLookup {
 public:
  using Answer = std::function<void(std::optional<std::uint32_t>)>;

  // Answers run on the thread of `context`, from its event loop.
  explicit HostLookup(QObject& context);
  // Answers still to come are dropped; lookups under way end on their own threads.
  ~HostLookup();
  HostLookup(const HostLookup&) = delete;
  HostLookup& operator=(const HostLookup&) = delete;

  // Returns at once; `answer` runs later with resolveIpv4's result.
  void start(std::string name, Answer answer);

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace platform
