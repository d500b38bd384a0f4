#include "host_lookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <QMetaObject>
#include <QObject>
#include <mutex>
#include <thread>

namespace platform {

// What a lookup thread shares with the HostLookup that started it, which may be gone when the
// answer is ready.
struct HostLookup::Shared {
  std::mutex mutex;
  QObject* context = nullptr;
};

std::optional<std::uint32_t> resolveIpv4(const std::string& name) {
  addrinfo hints{};
  hints.ai_family = AF_INET;  // the relay protocol runs over IPv4 only
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (name.empty() || ::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0) return {};
  std::optional<std::uint32_t> address;
  for (const addrinfo* entry = found; entry != nullptr && !address; entry = entry->ai_next) {
    if (entry->ai_family != AF_INET || entry->ai_addr == nullptr) continue;
    address = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr);
  }
  ::freeaddrinfo(found);
  if (address == INADDR_NONE) return {};
  return address;
}

HostLookup::HostLookup(QObject& context) : shared_(std::make_shared<Shared>()) {
  shared_->context = &context;
}

HostLookup::~HostLookup() {
  const std::lock_guard lock(shared_->mutex);
  shared_->context = nullptr;
}

void HostLookup::start(std::string name, Answer answer) {
  // A thread that outlives the program's window only drops its answer; one still waiting for
  // the resolver at exit does not hold the program up.
  std::thread([shared = shared_, name = std::move(name), answer = std::move(answer)]() mutable {
    const std::optional<std::uint32_t> address = resolveIpv4(name);
    const std::lock_guard lock(shared->mutex);
    if (shared->context == nullptr) return;
    QMetaObject::invokeMethod(
        shared->context,
        [shared, address, answer = std::move(answer)] {
          if (shared->context != nullptr) answer(address);
        },
        Qt::QueuedConnection);
  }).detach();
}

}  // namespace platform
