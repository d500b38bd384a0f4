#include "host_lookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "socket_calls.h"

#include <QMetaObject>
#include <algorithm>
#include <cstring>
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

std::vector<SocketAddress> resolveHost(const std::string& name) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (name.empty() || ::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0) return {};
  std::vector<SocketAddress> addresses;
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    if (entry->ai_addr == nullptr || entry->ai_addrlen > sizeof(sockaddr_storage)) continue;
    if (entry->ai_family != AF_INET && entry->ai_family != AF_INET6) continue;
    sockaddr_storage raw{};
    std::memcpy(&raw, entry->ai_addr, entry->ai_addrlen);
    SocketAddress address = socket_calls::fromSockaddr(raw);
    address.port = 0;
    if (!address.isIpv6() && address.address == INADDR_NONE) continue;
    if (std::find(addresses.begin(), addresses.end(), address) == addresses.end()) {
      addresses.push_back(address);
    }
  }
  ::freeaddrinfo(found);
  return addresses;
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
    std::vector<SocketAddress> addresses = resolveHost(name);
    const std::lock_guard lock(shared->mutex);
    if (shared->context == nullptr) return;
    QMetaObject::invokeMethod(
        shared->context,
        [shared, addresses = std::move(addresses), answer = std::move(answer)] {
          if (shared->context != nullptr) answer(addresses);
        },
        Qt::QueuedConnection);
  }).detach();
}

}  // namespace platform
