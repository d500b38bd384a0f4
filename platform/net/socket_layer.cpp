#include "socket_layer.h"

#include "socket_calls.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {

using socket_calls::endsConnect;
using socket_calls::fromSockaddr;
using socket_calls::isResourceShortage;
using socket_calls::toSockaddr;

namespace {

// As much as the relay programs take with one receive call.
constexpr std::size_t READ_AHEAD_SIZE = 1024;

}  // namespace

Sockets::Sockets(EventLoop& loop) : loop_(loop) {
  std::weak_ptr<int> alive = alive_;
  loop_.setReadyHandler([this, alive](int fd, Readiness readiness) {
    if (alive.expired()) return;
    onReady(fd, readiness);
  });
}

Sockets::~Sockets() {
  loop_.setReadyHandler({});
  for (std::size_t socket = 0; socket < entries_.size(); ++socket) {
    if (!entries_[socket]) continue;
    loop_.forget(static_cast<SocketHandle>(socket));
    ::close(static_cast<SocketHandle>(socket));
  }
}

int Sockets::fail(int errnoValue) {
  lastError_ = socketErrorFromErrno(errnoValue);
  return SOCKET_ERROR;
}

Sockets::Entry* Sockets::find(SocketHandle socket) const {
  if (socket < 0 || static_cast<std::size_t>(socket) >= entries_.size()) return nullptr;
  return entries_[static_cast<std::size_t>(socket)].get();
}

Sockets::Entry& Sockets::adopt(SocketHandle socket) {
  const auto index = static_cast<std::size_t>(socket);
  if (index >= entries_.size()) entries_.resize(index + 1);
  entries_[index] = std::make_unique<Entry>();
  return *entries_[index];
}

SocketHandle Sockets::openStream(AddressFamily family) {
  const int fd = ::socket(socket_calls::systemFamily(family), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) return fail(errno);
  adopt(fd).generation = nextGeneration_++;
  return fd;
}

int Sockets::selectEvents(SocketHandle socket, std::uint16_t mask, SocketEventReceiver receiver) {
  Entry* entry = find(socket);
  if (entry == nullptr) {
    // A socket that this layer did not open: take it over if it is one.
    const int flags = ::fcntl(socket, F_GETFL);
    if (flags < 0) return fail(errno);
    if (::fcntl(socket, F_SETFL, flags | O_NONBLOCK) < 0) return fail(errno);
    entry = &adopt(socket);
    entry->generation = nextGeneration_++;
  }
  entry->mask = mask;
  entry->receiver = std::move(receiver);
  if (mask == 0) {
    watchRead(socket, *entry, false);
    watchWrite(socket, *entry, false);
    return 0;
  }
  armRead(socket, *entry);
  return 0;
}

int Sockets::bind(SocketHandle socket, const SocketAddress& local) {
  if (const int failure = socket_calls::bindReusable(socket, local)) return fail(failure);
  return 0;
}

int Sockets::listen(SocketHandle socket, int backlog) {
  if (::listen(socket, backlog) != 0) return fail(errno);
  if (Entry* entry = find(socket)) {
    entry->listening = true;
    armRead(socket, *entry);
  }
  return 0;
}

SocketHandle Sockets::accept(SocketHandle socket, SocketAddress* peer) {
  sockaddr_storage raw{};
  socklen_t size = sizeof raw;
  const int fd =
      ::accept4(socket, reinterpret_cast<sockaddr*>(&raw), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
  const int acceptErrno = errno;
  Entry* listener = find(socket);
  if (listener != nullptr) {
    if (fd < 0 && isResourceShortage(acceptErrno)) {
      // The pending connection stays pending and the listener stays readable: watching it again
      // at once would announce the same connection in a tight loop until something frees up.
      rearmListenerLater(socket, listener->generation);
    } else {
      armRead(socket, *listener);
    }
  }
  if (fd < 0) return fail(acceptErrno);
  if (peer != nullptr) *peer = fromSockaddr(raw);

  socket_calls::sendWithoutDelay(fd);

  Entry& entry = adopt(fd);
  entry.generation = nextGeneration_++;
  entry.connected = true;
  if (listener != nullptr) {
    entry.mask = listener->mask;
    entry.receiver = listener->receiver;
    armRead(fd, entry);
    if (entry.mask & FD_WRITE) postFromSocket(fd, entry, FD_WRITE, 0);
  }
  return fd;
}

int Sockets::connect(SocketHandle socket, const SocketAddress& remote) {
  const socket_calls::RawAddress raw = toSockaddr(remote);
  const int result = ::connect(socket, raw.get(), raw.length);
  const int connectErrno = errno;
  Entry* entry = find(socket);
  if (result == 0) {
    if (entry != nullptr) onConnectEnded(socket, *entry, 0);
    return 0;
  }
  if (entry != nullptr && connectErrno == EINPROGRESS) {
    entry->connecting = true;
    watchWrite(socket, *entry, true);
    lastError_ = WSAEWOULDBLOCK;
    return SOCKET_ERROR;
  }
  if (entry != nullptr && endsConnect(connectErrno)) {
    onConnectEnded(socket, *entry, socketErrorFromErrno(connectErrno));
    lastError_ = WSAEWOULDBLOCK;
    return SOCKET_ERROR;
  }
  return fail(connectErrno);
}

int Sockets::receive(SocketHandle socket, char* buffer, int length) {
  if (Entry* entry = find(socket); entry != nullptr && length > 0) {
    if (entry->readAheadUsed < entry->readAhead.size()) {
      const std::size_t count = std::min(static_cast<std::size_t>(length),
                                         entry->readAhead.size() - entry->readAheadUsed);
      std::memcpy(buffer, entry->readAhead.data() + entry->readAheadUsed, count);
      entry->readAheadUsed += count;
      if (entry->readAheadUsed < entry->readAhead.size()) {
        postFromSocket(socket, *entry, FD_READ, 0);  // bytes remain: announce them again
      } else {
        entry->readAhead.clear();
        entry->readAheadUsed = 0;
        armRead(socket, *entry);
      }
      return static_cast<int>(count);
    }
    if (entry->readAheadDrained) {
      entry->readAheadDrained = false;
      lastError_ = WSAEWOULDBLOCK;
      return SOCKET_ERROR;
    }
  }
  // The end of the stream is final: saying so again needs no system call, which a server closing
  // thousands of connections at once would pay for each.
  if (Entry* entry = find(socket); entry != nullptr && entry->peerClosed) return 0;
  const ssize_t count = ::recv(socket, buffer, static_cast<std::size_t>(length), 0);
  const int receiveErrno = errno;
  if (Entry* entry = find(socket)) armRead(socket, *entry);
  if (count < 0) return fail(receiveErrno);
  return static_cast<int>(count);
}

int Sockets::send(SocketHandle socket, const char* bytes, int length) {
  const ssize_t count = ::send(socket, bytes, static_cast<std::size_t>(length), MSG_NOSIGNAL);
  if (count >= 0) return static_cast<int>(count);
  const int sendErrno = errno;
  if (sendErrno == EAGAIN || sendErrno == EWOULDBLOCK) {
    if (Entry* entry = find(socket); entry != nullptr && (entry->mask & FD_WRITE)) {
      watchWrite(socket, *entry, true);
    }
  }
  return fail(sendErrno);
}

int Sockets::shutdown(SocketHandle socket, int how) {
  if (::shutdown(socket, socket_calls::systemShutdownHow(how)) != 0) return fail(errno);
  return 0;
}

int Sockets::close(SocketHandle socket) {
  if (find(socket) != nullptr) {
    entries_[static_cast<std::size_t>(socket)].reset();
    loop_.forget(socket);
  }
  if (::close(socket) != 0) return fail(errno);
  return 0;
}

SocketAddress Sockets::localAddress(SocketHandle socket) {
  return socket_calls::boundAddress(socket);
}

void Sockets::postEvent(SocketEventReceiver receiver, SocketEventMessage message) {
  posted_.push_back({std::move(receiver), message});
  loop_.post([self = self_.handle()] {
    if (Sockets* owner = self.get()) owner->deliverOldestPosted();
  });
}

void Sockets::deliverOldestPosted() {
  const Posted posted = std::move(posted_.front());
  posted_.pop_front();
  deliver(posted.receiver, posted.message);
}

void Sockets::watchRead(SocketHandle socket, Entry& entry, bool on) {
  if (entry.readWatched == on) return;
  if (!loop_.watch(socket, Readiness::Readable, on)) return onWatchRefused(socket, entry);
  entry.readWatched = on;
}

void Sockets::watchWrite(SocketHandle socket, Entry& entry, bool on) {
  if (entry.writeWatched == on) return;
  if (!loop_.watch(socket, Readiness::Writable, on)) return onWatchRefused(socket, entry);
  entry.writeWatched = on;
}

// A socket the loop cannot watch would never be read nor closed: its owner hears of it as a
// close with an error, once, and nothing is watched on it from here on.
void Sockets::onWatchRefused(SocketHandle socket, Entry& entry) {
  if (entry.closeReported) return;
  entry.closeReported = true;
  entry.mask &= static_cast<std::uint16_t>(~(FD_READ | FD_WRITE | FD_ACCEPT | FD_CONNECT));
  if (entry.readWatched) watchRead(socket, entry, false);
  if (entry.writeWatched) watchWrite(socket, entry, false);
  postFromSocket(socket, entry, FD_CLOSE, WATCH_REFUSED);
}

// Reads are watched only where they can mean something: on a listening socket, or on a
// connected one whose close has not been reported. An unconnected socket reads as hung up.
void Sockets::armRead(SocketHandle socket, Entry& entry) {
  const bool wanted = entry.listening ? (entry.mask & FD_ACCEPT) != 0
                                      : entry.connected && !entry.closeReported &&
                                            (entry.mask & (FD_READ | FD_CLOSE));
  watchRead(socket, entry, wanted);
}

void Sockets::onReady(int fd, Readiness readiness) {
  Entry* entry = find(fd);
  if (entry == nullptr) {
    loop_.forget(fd);
    return;
  }
  if (readiness == Readiness::Readable) {
    onReadable(fd, *entry);
  } else {
    onWritable(fd, *entry);
  }
}

void Sockets::rearmListenerLater(SocketHandle socket, std::uint64_t generation) {
  std::weak_ptr<int> alive = alive_;
  loop_.postAfter(ACCEPT_RETRY_MS, [this, alive, socket, generation] {
    if (alive.expired()) return;
    Entry* entry = find(socket);
    if (entry != nullptr && entry->generation == generation) armRead(socket, *entry);
  });
}

// One message per readiness until the owner calls accept or receive. A connection's watch stays
// on while its read-ahead waits (turning it off and on for every message would cost a system
// call each time); should the loop find it ready again before the owner has taken the bytes,
// the watch goes off until then, so an owner that never reads never makes the loop spin.
void Sockets::onReadable(SocketHandle socket, Entry& entry) {
  if (entry.listening) {
    watchRead(socket, entry, false);
    postFromSocket(socket, entry, FD_ACCEPT, 0);
    return;
  }
  // Readable again: bytes may wait beyond what the last read-ahead took.
  entry.readAheadDrained = false;
  // Still announced (bytes or a close the owner has not acted on): wait for the owner.
  if (!entry.readAhead.empty() || entry.closeReported) {
    watchRead(socket, entry, false);
    return;
  }
  // Read ahead to tell waiting bytes from the peer's close; the owner gets the bytes from the
  // next receive, so nothing is lost, and one system call does the work of a peek and a read.
  char bytes[READ_AHEAD_SIZE];
  const ssize_t count = ::recv(socket, bytes, sizeof bytes, MSG_DONTWAIT);
  if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
  if (count > 0) {
    entry.readAhead.assign(bytes, static_cast<std::size_t>(count));
    entry.readAheadUsed = 0;
    entry.readAheadDrained = static_cast<std::size_t>(count) < sizeof bytes;
    if (entry.mask & FD_READ) postFromSocket(socket, entry, FD_READ, 0);
    return;
  }
  // The watch stays on: an owner that closes the socket on this event (as a server does, in the
  // same turn of the loop) spares the system call that would end it. Should the loop find the
  // socket ready again first, the watch goes off above.
  entry.closeReported = true;
  entry.peerClosed = count == 0;
  const int error = count == 0 ? 0 : socketErrorFromErrno(errno);
  if (entry.mask & FD_CLOSE) postFromSocket(socket, entry, FD_CLOSE, error);
}

void Sockets::onWritable(SocketHandle socket, Entry& entry) {
  watchWrite(socket, entry, false);
  if (entry.connecting) {
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
    onConnectEnded(socket, entry, socketErrorFromErrno(error));
    return;
  }
  if (entry.mask & FD_WRITE) postFromSocket(socket, entry, FD_WRITE, 0);
}

void Sockets::onConnectEnded(SocketHandle socket, Entry& entry, int error) {
  entry.connecting = false;
  if (entry.mask & FD_CONNECT) postFromSocket(socket, entry, FD_CONNECT, error);
  if (error != 0) return;
  entry.connected = true;
  if (entry.mask & FD_WRITE) postFromSocket(socket, entry, FD_WRITE, 0);
  armRead(socket, entry);
}

void Sockets::postFromSocket(SocketHandle socket, const Entry& entry, std::uint16_t event,
                             int error) {
  reported_.push_back({{socket, event, static_cast<std::uint16_t>(error)}, entry.generation});
  loop_.post([self = self_.handle()] {
    if (Sockets* owner = self.get()) owner->deliverOldestReported();
  });
}

void Sockets::deliverOldestReported() {
  const Reported reported = reported_.front();
  reported_.pop_front();
  const Entry* current = find(reported.message.socket);
  if (current == nullptr || current->generation != reported.generation) return;
  const SocketEventReceiver receiver = current->receiver;  // the handler may close the socket
  if (receiver) deliver(receiver, reported.message);
}

void Sockets::deliver(const SocketEventReceiver& receiver, const SocketEventMessage& message) {
  if (message.error != 0) lastError_ = message.error;
  if (receiver) receiver(message);
}

}  // namespace platform
