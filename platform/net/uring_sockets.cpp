#include "uring_sockets.h"

#include "socket_calls.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <system_error>
#include <utility>
#include <vector>

namespace platform {

using socket_calls::endsConnect;
using socket_calls::fromSockaddr;
using socket_calls::isResourceShortage;
using socket_calls::toSockaddr;

namespace {

constexpr std::uint64_t TAG_RECEIVE = 1;
constexpr std::uint64_t TAG_SEND = 2;
constexpr std::uint64_t TAG_ACCEPT = 3;
constexpr std::uint64_t TAG_CONNECT = 4;

}  // namespace

// The receive buffers that all sockets share: the kernel picks a free one for each receive
// completion, and it is given back as soon as its bytes were moved to their socket. Memory for
// receiving therefore grows with the traffic of one round, not with the number of connections.
class UringSockets::BufferRing {
 public:
  static constexpr unsigned COUNT = 1024;  // a power of two, as the ring requires
  static constexpr unsigned SIZE = 2048;
  static constexpr int GROUP = 0;

  explicit BufferRing(io_uring& ring) : ring_(ring) {
    ringBytes_ = COUNT * sizeof(io_uring_buf);
    void* memory =
        ::mmap(nullptr, ringBytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) throw std::system_error(errno, std::generic_category(), "mmap");
    descriptors_ = static_cast<io_uring_buf_ring*>(memory);
    io_uring_buf_ring_init(descriptors_);
    io_uring_buf_reg registration{};
    registration.ring_addr = reinterpret_cast<std::uint64_t>(memory);
    registration.ring_entries = COUNT;
    registration.bgid = GROUP;
    const int result = io_uring_register_buf_ring(&ring_, &registration, 0);
    if (result < 0) {
      ::munmap(memory, ringBytes_);
      throw std::system_error(-result, std::generic_category(), "io_uring_register_buf_ring");
    }
    // Pages of the buffers become resident only once the kernel has written into them.
    bytes_ = std::make_unique<char[]>(std::size_t{COUNT} * SIZE);
    for (unsigned id = 0; id < COUNT; ++id)
      add(static_cast<unsigned short>(id), static_cast<int>(id));
    io_uring_buf_ring_advance(descriptors_, static_cast<int>(COUNT));
  }
  ~BufferRing() {
    io_uring_unregister_buf_ring(&ring_, GROUP);
    ::munmap(descriptors_, ringBytes_);
  }
  BufferRing(const BufferRing&) = delete;
  BufferRing& operator=(const BufferRing&) = delete;

  const char* at(unsigned short id) const { return bytes_.get() + std::size_t{id} * SIZE; }
  void giveBack(unsigned short id) {
    add(id, 0);
    io_uring_buf_ring_advance(descriptors_, 1);
  }

 private:
  void add(unsigned short id, int offset) {
    io_uring_buf_ring_add(descriptors_, bytes_.get() + std::size_t{id} * SIZE, SIZE, id,
                          io_uring_buf_ring_mask(COUNT), offset);
  }

  io_uring& ring_;
  io_uring_buf_ring* descriptors_ = nullptr;
  std::size_t ringBytes_ = 0;
  std::unique_ptr<char[]> bytes_;
};

struct UringSockets::Entry {
  SocketHandle fd = INVALID_SOCKET;
  std::uint16_t mask = 0;
  SocketEventReceiver receiver;
  std::uint64_t generation = 0;
  bool listening = false;
  bool connecting = false;
  bool connected = false;
  bool announced = false;  // an FD_READ (FD_ACCEPT) is queued and not delivered yet

  // Receiving.
  InboundBytes inbound;
  bool receiveArmed = false;   // a multishot receive is with the kernel
  bool receivePaused = false;  // inbound reached its bound: armed again once it has drained
  bool peerEnded = false;      // the peer closed or reset: no more bytes will come
  int peerErrno = 0;
  bool closeReported = false;

  // Sending: `sending` is with the kernel from `sendOffset` on; `waiting` goes out after it.
  struct Outgoing {
    std::string sending;
    std::size_t sendOffset = 0;
    std::string waiting;
  };
  std::unique_ptr<Outgoing> out;  // none while nothing is held: one pointer per idle connection
  bool sendArmed = false;
  int sendErrno = 0;
  bool writeWanted = false;  // a send said would-block: FD_WRITE once the buffer drained
  bool shutdownAsked = false;

  // Accepting: what a listener holds, which the many other sockets do without.
  struct Accepting {
    std::deque<SocketHandle> accepted;
    int acceptErrno = 0;
  };
  std::unique_ptr<Accepting> in;
  bool acceptArmed = false;
  bool acceptPaused = false;

  bool connectArmed = false;
  bool closed = false;  // by the owner; freed once the kernel has finished with it

  std::size_t held() const {
    return out ? out->sending.size() - out->sendOffset + out->waiting.size() : 0;
  }
  bool busy() const { return receiveArmed || sendArmed || acceptArmed || connectArmed; }
  std::uint64_t data(std::uint64_t tag) { return reinterpret_cast<std::uintptr_t>(this) | tag; }
};

// Enough for a round of sends to a thousand busy connections; at most 4 MiB in all.
struct UringSockets::OutgoingSpares {
  static constexpr std::size_t COUNT = 1024;
  static constexpr std::size_t CAPACITY = 2048;
  std::vector<std::unique_ptr<Entry::Outgoing>> kept;
};

UringSockets::UringSockets(UringEventLoop& loop, int closeLingerMs)
    : loop_(loop),
      closeLingerMs_(closeLingerMs),
      buffers_(std::make_unique<BufferRing>(loop.ring())),
      outgoingSpares_(std::make_unique<OutgoingSpares>()) {
  std::weak_ptr<int> alive = alive_;
  loop_.setCompletionHandler([this, alive](const io_uring_cqe& completion) {
    if (!alive.expired()) onCompletion(completion);
  });
}

UringSockets::~UringSockets() {
  loop_.setCompletionHandler({});
  for (const std::unique_ptr<Entry>& entry : entries_) {
    if (!entry) continue;
    if (entry->in) {
      for (SocketHandle waiting : entry->in->accepted) ::close(waiting);
    }
    ::close(entry->fd);
  }
  for (auto& [raw, entry] : closing_) {
    if (entry->fd >= 0) ::close(entry->fd);
  }
  // What is still with the kernel ends here: nothing is left to hand its results to.
  io_uring_sqe* cancelAll = loop_.submission();
  io_uring_prep_cancel64(cancelAll, 0, IORING_ASYNC_CANCEL_ANY);
  io_uring_sqe_set_data64(cancelAll, UringEventLoop::TAG_IGNORED);
  loop_.submit();
}

int UringSockets::fail(int errnoValue) {
  lastError_ = socketErrorFromErrno(errnoValue);
  return SOCKET_ERROR;
}

UringSockets::Entry* UringSockets::find(SocketHandle socket) const {
  if (socket < 0 || static_cast<std::size_t>(socket) >= entries_.size()) return nullptr;
  return entries_[static_cast<std::size_t>(socket)].get();
}

UringSockets::Entry& UringSockets::adopt(SocketHandle socket) {
  const auto index = static_cast<std::size_t>(socket);
  if (index >= entries_.size()) entries_.resize(index + 1);
  std::unique_ptr<Entry>& slot = entries_[index];
  slot = std::make_unique<Entry>();
  slot->fd = socket;
  slot->generation = nextGeneration_++;
  return *slot;
}

SocketHandle UringSockets::openStream(AddressFamily family) {
  const int fd = ::socket(socket_calls::systemFamily(family), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) return fail(errno);
  adopt(fd);
  return fd;
}

int UringSockets::selectEvents(SocketHandle socket, std::uint16_t mask,
                               SocketEventReceiver receiver) {
  Entry* entry = find(socket);
  if (entry == nullptr) {
    // A socket that this layer did not open: take it over if it is one.
    const int flags = ::fcntl(socket, F_GETFL);
    if (flags < 0) return fail(errno);
    if (::fcntl(socket, F_SETFL, flags | O_NONBLOCK) < 0) return fail(errno);
    entry = &adopt(socket);
  }
  entry->mask = mask;
  entry->receiver = std::move(receiver);
  if (entry->listening) {
    if ((mask & FD_ACCEPT) != 0) {
      armAccept(*entry);
    } else if (entry->acceptArmed) {
      cancel(*entry, TAG_ACCEPT);
    }
  } else if (entry->connected) {
    if ((mask & (FD_READ | FD_CLOSE)) != 0) {
      armReceive(*entry);
    } else if (entry->receiveArmed) {
      entry->receivePaused = true;
      cancel(*entry, TAG_RECEIVE);
    }
  }
  return 0;
}

int UringSockets::bind(SocketHandle socket, const SocketAddress& local) {
  if (const int failure = socket_calls::bindReusable(socket, local)) return fail(failure);
  return 0;
}

int UringSockets::listen(SocketHandle socket, int backlog) {
  if (::listen(socket, backlog) != 0) return fail(errno);
  if (Entry* entry = find(socket)) {
    entry->listening = true;
    if (!entry->in) entry->in = std::make_unique<Entry::Accepting>();
    if ((entry->mask & FD_ACCEPT) != 0) armAccept(*entry);
  }
  return 0;
}

SocketHandle UringSockets::accept(SocketHandle socket, SocketAddress* peer) {
  Entry* listener = find(socket);
  if (listener == nullptr) return fail(ENOTSOCK);
  if (!listener->listening) return fail(EINVAL);
  if (listener->in->accepted.empty()) {
    loop_.takeCompletions();
    listener = find(socket);  // a watch's handler there may have closed it
    if (listener == nullptr) return fail(ENOTSOCK);
  }
  std::deque<SocketHandle>& accepted = listener->in->accepted;
  if (accepted.empty()) {
    const int error = std::exchange(listener->in->acceptErrno, 0);
    if (error == 0) return fail(EWOULDBLOCK);
    if (isResourceShortage(error)) {
      // The connection stays pending in the kernel: trying again at once would fail again in a
      // tight loop until something frees up.
      std::weak_ptr<int> alive = alive_;
      loop_.postAfter(ACCEPT_RETRY_MS, [this, alive, socket, generation = listener->generation] {
        if (alive.expired()) return;
        Entry* entry = find(socket);
        if (entry != nullptr && entry->generation == generation) armAccept(*entry);
      });
    } else {
      armAccept(*listener);
    }
    return fail(error);
  }
  const SocketHandle fd = accepted.front();
  accepted.pop_front();
  if (listener->acceptPaused && accepted.size() <= ACCEPTED_LIMIT / 2) {
    listener->acceptPaused = false;
    armAccept(*listener);
  }
  if (!accepted.empty()) announce(*listener, FD_ACCEPT);

  sockaddr_storage raw{};
  socklen_t size = sizeof raw;
  if (peer != nullptr && ::getpeername(fd, reinterpret_cast<sockaddr*>(&raw), &size) == 0) {
    *peer = fromSockaddr(raw);
  }
  socket_calls::sendWithoutDelay(fd);

  const std::uint16_t mask = listener->mask;
  SocketEventReceiver receiver = listener->receiver;
  Entry& entry = adopt(fd);  // may move the table: `listener` is not used after this
  entry.connected = true;
  entry.mask = mask;
  entry.receiver = std::move(receiver);
  if ((mask & (FD_READ | FD_CLOSE)) != 0) armReceive(entry);
  if ((mask & FD_WRITE) != 0) announce(entry, FD_WRITE);
  return fd;
}

int UringSockets::connect(SocketHandle socket, const SocketAddress& remote) {
  const socket_calls::RawAddress raw = toSockaddr(remote);
  const int result = ::connect(socket, raw.get(), raw.length);
  const int connectErrno = errno;
  Entry* entry = find(socket);
  if (result == 0) {
    if (entry != nullptr) onConnectEnded(*entry, 0);
    return 0;
  }
  if (entry != nullptr && connectErrno == EINPROGRESS) {
    entry->connecting = true;
    entry->connectArmed = true;
    io_uring_sqe* request = loop_.submission();
    io_uring_prep_poll_add(request, socket, POLLOUT);
    io_uring_sqe_set_data64(request, entry->data(TAG_CONNECT));
    lastError_ = WSAEWOULDBLOCK;
    return SOCKET_ERROR;
  }
  if (entry != nullptr && endsConnect(connectErrno)) {
    onConnectEnded(*entry, socketErrorFromErrno(connectErrno));
    lastError_ = WSAEWOULDBLOCK;
    return SOCKET_ERROR;
  }
  return fail(connectErrno);
}

int UringSockets::receive(SocketHandle socket, char* buffer, int length) {
  Entry* entry = find(socket);
  if (entry == nullptr) return fail(ENOTSOCK);
  if (!entry->connected) return fail(ENOTCONN);
  if (length <= 0) return 0;
  // Whatever the kernel has delivered by now counts: its completions are taken in first.
  if (entry->inbound.empty()) {
    loop_.takeCompletions();
    entry = find(socket);  // a watch's handler there may have closed it
    if (entry == nullptr) return fail(ENOTSOCK);
  }
  if (entry->inbound.empty()) {
    if (entry->peerEnded) return 0;
    return fail(EWOULDBLOCK);
  }
  const std::size_t count = entry->inbound.take(buffer, static_cast<std::size_t>(length));
  if (!entry->inbound.empty()) {
    announce(*entry, FD_READ);  // bytes remain: announce them again
  } else if (entry->peerEnded) {
    reportPeerEnd(*entry);
  }
  if (entry->receivePaused && entry->inbound.size() <= INBOUND_LIMIT / 2) {
    entry->receivePaused = false;
    armReceive(*entry);
  }
  return static_cast<int>(count);
}

int UringSockets::send(SocketHandle socket, const char* bytes, int length) {
  Entry* entry = find(socket);
  if (entry == nullptr) return fail(ENOTSOCK);
  if (!entry->connected) return fail(ENOTCONN);
  if (entry->sendErrno != 0) return fail(entry->sendErrno);
  if (entry->shutdownAsked) return fail(EPIPE);
  if (length <= 0) return 0;
  const std::size_t held = entry->held();
  if (held >= OUTBOUND_LIMIT) {
    entry->writeWanted = true;
    return fail(EWOULDBLOCK);
  }
  const std::size_t taken = std::min(static_cast<std::size_t>(length), OUTBOUND_LIMIT - held);
  if (!entry->out) takeOutgoing(*entry);
  if (entry->sendArmed) {
    entry->out->waiting.append(bytes, taken);  // `sending` is the kernel's until its completion
  } else {
    entry->out->sending.assign(bytes, taken);
    entry->out->sendOffset = 0;
    armSend(*entry);
  }
  return static_cast<int>(taken);
}

int UringSockets::shutdown(SocketHandle socket, int how) {
  Entry* entry = find(socket);
  if (entry != nullptr && how != SD_RECEIVE && entry->held() > 0) {
    // The end of the stream goes after the bytes taken before it.
    entry->shutdownAsked = true;
    if (how == SD_BOTH) ::shutdown(socket, SHUT_RD);
    return 0;
  }
  if (::shutdown(socket, socket_calls::systemShutdownHow(how)) != 0) return fail(errno);
  return 0;
}

int UringSockets::close(SocketHandle socket) {
  if (find(socket) == nullptr) {
    if (::close(socket) != 0) return fail(errno);
    return 0;
  }
  std::unique_ptr<Entry> owned = std::move(entries_[static_cast<std::size_t>(socket)]);
  Entry& entry = *owned;
  entry.closed = true;
  if (entry.in) {
    for (SocketHandle waiting : entry.in->accepted) ::close(waiting);
    entry.in.reset();
  }
  entry.inbound = InboundBytes();
  if (entry.receiveArmed || entry.acceptArmed || entry.connectArmed) {
    if (entry.receiveArmed) cancel(entry, TAG_RECEIVE);
    if (entry.acceptArmed) cancel(entry, TAG_ACCEPT);
    if (entry.connectArmed) cancel(entry, TAG_CONNECT);
    // A request holds the socket open in the kernel: cancelled now, the socket is really
    // closed by the close below (a listener refuses connections from then on).
    loop_.submit();
  }
  closing_[&entry] = std::move(owned);
  if (!entry.sendArmed) {
    finishClose(entry);
    return 0;
  }
  // A peer that takes nothing must not keep the descriptor forever.
  std::weak_ptr<int> alive = alive_;
  loop_.postAfter(closeLingerMs_, [this, alive, raw = &entry, generation = entry.generation] {
    if (alive.expired()) return;
    const auto found = closing_.find(raw);
    if (found == closing_.end() || found->second->generation != generation) return;
    if (raw->sendArmed) cancel(*raw, TAG_SEND);
  });
  return 0;
}

// An orderly end only: after a reset nothing more can be sent anyway.
bool UringSockets::peerHasClosed(SocketHandle socket) const {
  const Entry* entry = find(socket);
  return entry != nullptr && entry->peerEnded && entry->peerErrno == 0;
}

SocketAddress UringSockets::localAddress(SocketHandle socket) {
  return socket_calls::boundAddress(socket);
}

void UringSockets::postEvent(SocketEventReceiver receiver, SocketEventMessage message) {
  posted_.push_back({std::move(receiver), message});
  loop_.post([self = self_.handle()] {
    if (UringSockets* owner = self.get()) owner->deliverOldestPosted();
  });
}

void UringSockets::deliverOldestPosted() {
  const Posted posted = std::move(posted_.front());
  posted_.pop_front();
  deliver(posted.receiver, posted.message);
}

void UringSockets::onCompletion(const io_uring_cqe& completion) {
  Entry& entry = *reinterpret_cast<Entry*>(completion.user_data & ~UringEventLoop::TAG_MASK);
  switch (completion.user_data & UringEventLoop::TAG_MASK) {
    case TAG_RECEIVE:
      onReceived(entry, completion);
      break;
    case TAG_SEND:
      onSent(entry, completion);
      break;
    case TAG_ACCEPT:
      onAccepted(entry, completion);
      break;
    case TAG_CONNECT:
      onConnectPolled(entry, completion);
      break;
    default:
      return;
  }
  // A closed socket is freed once the kernel holds nothing of it, which the handler may already
  // have seen to: only one still waiting is looked at.
  if (closing_.count(&entry) != 0) releaseIfDone(entry);
}

void UringSockets::onReceived(Entry& entry, const io_uring_cqe& completion) {
  if ((completion.flags & IORING_CQE_F_MORE) == 0) entry.receiveArmed = false;
  const int result = completion.res;
  // A completion that names a buffer hands it back, whatever its result: a buffer kept would be
  // lost to every socket.
  if ((completion.flags & IORING_CQE_F_BUFFER) != 0) {
    const auto id = static_cast<unsigned short>(completion.flags >> IORING_CQE_BUFFER_SHIFT);
    if (result > 0 && !entry.closed) {
      const bool wasEmpty = entry.inbound.empty();
      entry.inbound.append(buffers_->at(id), static_cast<std::size_t>(result));
      if (wasEmpty && (entry.mask & FD_READ) != 0) announce(entry, FD_READ);
      if (entry.inbound.size() >= INBOUND_LIMIT && entry.receiveArmed && !entry.receivePaused) {
        entry.receivePaused = true;
        cancel(entry, TAG_RECEIVE);
      }
    }
    buffers_->giveBack(id);
  }
  if (result == 0 || (result < 0 && result != -ENOBUFS && result != -ECANCELED)) {
    entry.peerEnded = true;
    entry.peerErrno = -result;
    if (entry.inbound.empty()) reportPeerEnd(entry);
  }
  // A receive that ended without the peer ending (the shared buffers ran out, or the kernel
  // stopped it) is armed again.
  if (!entry.receiveArmed && !entry.closed && !entry.receivePaused && !entry.peerEnded) {
    armReceive(entry);
  }
}

void UringSockets::onSent(Entry& entry, const io_uring_cqe& completion) {
  entry.sendArmed = false;
  if (completion.res <= 0) {
    entry.sendErrno = completion.res == 0 ? ECONNRESET : -completion.res;
    entry.out.reset();
  } else {
    Entry::Outgoing& out = *entry.out;
    out.sendOffset += static_cast<std::size_t>(completion.res);
    if (out.sendOffset >= out.sending.size()) {
      out.sending.swap(out.waiting);
      out.waiting.clear();
      out.sendOffset = 0;
    }
    if (entry.held() > 0) {
      armSend(entry);
    } else {
      giveBackOutgoing(entry);
    }
  }
  if (entry.closed) {
    if (!entry.sendArmed) finishClose(entry);
    return;
  }
  if (entry.writeWanted && entry.held() <= OUTBOUND_LIMIT / 2) {
    entry.writeWanted = false;
    if ((entry.mask & FD_WRITE) != 0) announce(entry, FD_WRITE);
  }
}

void UringSockets::onAccepted(Entry& entry, const io_uring_cqe& completion) {
  if ((completion.flags & IORING_CQE_F_MORE) == 0) entry.acceptArmed = false;
  const int result = completion.res;
  if (result >= 0) {
    if (entry.closed) {
      ::close(result);
      return;
    }
    entry.in->accepted.push_back(result);
    if ((entry.mask & FD_ACCEPT) != 0) announce(entry, FD_ACCEPT);
    if (entry.in->accepted.size() >= ACCEPTED_LIMIT && entry.acceptArmed) {
      entry.acceptPaused = true;
      cancel(entry, TAG_ACCEPT);
    }
    if (!entry.acceptArmed && !entry.acceptPaused) armAccept(entry);
    return;
  }
  if (entry.closed) return;
  if (result == -ECANCELED) {
    // A pause's cancel that ends after the owner has taken enough to resume: the resume found
    // the request still armed, so accepting goes on from here.
    if (!entry.acceptArmed && !entry.acceptPaused && (entry.mask & FD_ACCEPT) != 0) {
      armAccept(entry);
    }
    return;
  }
  // Handed to the owner by its next accept call, which also arms accepting again.
  entry.in->acceptErrno = -result;
  if ((entry.mask & FD_ACCEPT) != 0) announce(entry, FD_ACCEPT);
}

void UringSockets::onConnectPolled(Entry& entry, const io_uring_cqe& completion) {
  entry.connectArmed = false;
  if (entry.closed || completion.res == -ECANCELED) return;
  int error = 0;
  socklen_t size = sizeof error;
  if (::getsockopt(entry.fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
  onConnectEnded(entry, socketErrorFromErrno(error));
}

void UringSockets::onConnectEnded(Entry& entry, int error) {
  entry.connecting = false;
  if ((entry.mask & FD_CONNECT) != 0) announce(entry, FD_CONNECT, error);
  if (error != 0) return;
  entry.connected = true;
  if ((entry.mask & FD_WRITE) != 0) announce(entry, FD_WRITE);
  if ((entry.mask & (FD_READ | FD_CLOSE)) != 0) armReceive(entry);
}

void UringSockets::armReceive(Entry& entry) {
  if (entry.receiveArmed || entry.peerEnded || entry.receivePaused) return;
  entry.receiveArmed = true;
  io_uring_sqe* request = loop_.submission();
  io_uring_prep_recv_multishot(request, entry.fd, nullptr, 0, 0);
  request->flags |= IOSQE_BUFFER_SELECT;
  request->buf_group = BufferRing::GROUP;
  io_uring_sqe_set_data64(request, entry.data(TAG_RECEIVE));
}

void UringSockets::armAccept(Entry& entry) {
  if (entry.acceptArmed || entry.acceptPaused || entry.closed) return;
  entry.acceptArmed = true;
  io_uring_sqe* request = loop_.submission();
  io_uring_prep_multishot_accept(request, entry.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  io_uring_sqe_set_data64(request, entry.data(TAG_ACCEPT));
}

void UringSockets::armSend(Entry& entry) {
  entry.sendArmed = true;
  io_uring_sqe* request = loop_.submission();
  const Entry::Outgoing& out = *entry.out;
  io_uring_prep_send(request, entry.fd, out.sending.data() + out.sendOffset,
                     out.sending.size() - out.sendOffset, MSG_NOSIGNAL);
  io_uring_sqe_set_data64(request, entry.data(TAG_SEND));
}

void UringSockets::cancel(Entry& entry, std::uint64_t tag) {
  io_uring_sqe* request = loop_.submission();
  io_uring_prep_cancel64(request, entry.data(tag), 0);
  io_uring_sqe_set_data64(request, UringEventLoop::TAG_IGNORED);
}

void UringSockets::reportPeerEnd(Entry& entry) {
  if (entry.closeReported || entry.closed) return;
  entry.closeReported = true;
  if ((entry.mask & FD_CLOSE) != 0) {
    announce(entry, FD_CLOSE, entry.peerErrno == 0 ? 0 : socketErrorFromErrno(entry.peerErrno));
  }
}

// The bytes taken before the close have gone (or never will): the descriptor goes now.
void UringSockets::finishClose(Entry& entry) {
  if (entry.fd < 0) return;
  if (entry.shutdownAsked) ::shutdown(entry.fd, SHUT_WR);
  ::close(entry.fd);
  entry.fd = INVALID_SOCKET;
  releaseIfDone(entry);
}

void UringSockets::takeOutgoing(Entry& entry) {
  std::vector<std::unique_ptr<Entry::Outgoing>>& kept = outgoingSpares_->kept;
  if (kept.empty()) {
    entry.out = std::make_unique<Entry::Outgoing>();
    return;
  }
  entry.out = std::move(kept.back());
  kept.pop_back();
}

void UringSockets::giveBackOutgoing(Entry& entry) {
  Entry::Outgoing& out = *entry.out;
  if (outgoingSpares_->kept.size() < OutgoingSpares::COUNT &&
      out.sending.capacity() <= OutgoingSpares::CAPACITY &&
      out.waiting.capacity() <= OutgoingSpares::CAPACITY) {
    out.sending.clear();
    out.waiting.clear();
    out.sendOffset = 0;
    outgoingSpares_->kept.push_back(std::move(entry.out));
  }
  entry.out.reset();
}

void UringSockets::releaseIfDone(Entry& entry) {
  if (entry.fd >= 0 || entry.busy()) return;
  closing_.erase(&entry);
}

// Read and accept announcements wait for the owner: one is queued at a time.
void UringSockets::announce(Entry& entry, std::uint16_t event, int error) {
  const bool once = event == FD_READ || event == FD_ACCEPT;
  if (once) {
    if (entry.announced) return;
    entry.announced = true;
  }
  const Announcement announcement{{entry.fd, event, static_cast<std::uint16_t>(error)},
                                  entry.generation};
  if (event == FD_CLOSE) {
    // A crowd that leaves at once must not hold up the connections that are talking: its ends
    // are handed on a few per turn, behind what else the loop has queued.
    endings_.push_back(announcement);
    if (endings_.size() == 1) postEndings();
    return;
  }
  announcements_.push_back(announcement);
  loop_.post([self = self_.handle()] {
    if (UringSockets* owner = self.get()) owner->handOnOldest();
  });
}

void UringSockets::handOnOldest() {
  const Announcement announcement = announcements_.front();
  announcements_.pop_front();
  handOn(announcement);
}

void UringSockets::postEndings() {
  std::weak_ptr<int> alive = alive_;
  loop_.post([this, alive] {
    if (alive.expired()) return;
    for (int count = 0; count < ENDINGS_PER_TURN && !endings_.empty(); ++count) {
      const Announcement announcement = endings_.front();
      endings_.pop_front();
      handOn(announcement);
      if (alive.expired()) return;  // a handler ended the sockets
    }
    if (!endings_.empty()) postEndings();
  });
}

// Dropped when the socket was closed meanwhile: the system hands out its number again at once.
void UringSockets::handOn(const Announcement& announcement) {
  const SocketEventMessage& message = announcement.message;
  Entry* current = find(message.socket);
  if (current == nullptr || current->generation != announcement.generation) return;
  if (message.event == FD_READ || message.event == FD_ACCEPT) current->announced = false;
  const SocketEventReceiver receiver = current->receiver;  // the handler may close the socket
  deliver(receiver, message);
}

void UringSockets::deliver(const SocketEventReceiver& receiver, const SocketEventMessage& message) {
  if (message.error != 0) lastError_ = message.error;
  if (receiver) receiver(message);
}

}  // namespace platform
