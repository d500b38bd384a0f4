#pragma once
// TLS over the kit's TCP sockets, in user space: each connection accepted on a listener that
// serves TLS gets an OpenSSL session over memory buffers, so that its owner makes the same calls
// and gets the same events as on a plain socket, with the plain text in them. Every other socket
// passes through to the sockets underneath, untouched.
//
// - Accepting: a connection reaches the owner (FD_ACCEPT, accept) only once its handshake is
//   done. One that has not finished within the handshake limit is closed unseen, and so is the
//   oldest handshake under way when HANDSHAKES_LIMIT are: a crowd that opens connections and
//   says nothing costs a descriptor and a few kilobytes each for a while, and holds up nobody.
// - Receiving: receive() takes encrypted bytes from the socket as it needs them and hands out
//   what they decrypt to; each TLS record's text arrives as the bytes of one send did. A peer
//   that breaks the protocol reads as a peer that closed.
// - Sending: send() encrypts at most one record (16 KiB) per call into the connection's own
//   buffer; while that has not gone out, send() says WSAEWOULDBLOCK and FD_WRITE follows once
//   it has.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "live_handle.h"
#include "stream_sockets.h"
#include "tls_context.h"

struct ssl_st;

namespace platform {

class TlsSockets final : public StreamSockets {
 public:
  static constexpr int HANDSHAKE_LIMIT_MS = 10000;
  static constexpr std::size_t HANDSHAKES_LIMIT = 4096;
  // What a handshake may send before it is done; a client's first messages are far smaller.
  static constexpr std::size_t HANDSHAKE_INPUT_LIMIT = 64 * 1024;

  explicit TlsSockets(StreamSockets& inner, int handshakeLimitMs = HANDSHAKE_LIMIT_MS);
  ~TlsSockets() override;  // closes every TLS connection still open
  TlsSockets(const TlsSockets&) = delete;
  TlsSockets& operator=(const TlsSockets&) = delete;

  // Connections accepted on `listener` speak TLS with `context` (which outlives this). Called
  // before its events are selected.
  void serveTls(SocketHandle listener, const TlsServerContext& context);
  // Handshakes that begin from now on have this long to finish.
  void setHandshakeLimitMs(int milliseconds) { handshakeLimitMs_ = milliseconds; }
  // Handshakes under way, and handshakes closed unfinished (at the limit of time or number).
  std::size_t handshakesUnderWay() const { return handshaking_; }
  std::uint64_t handshakesAbandoned() const { return handshakesAbandoned_; }

  SocketHandle openStream(AddressFamily family = AddressFamily::Ipv4) override {
    return inner_.openStream(family);
  }
  int selectEvents(SocketHandle socket, std::uint16_t mask, SocketEventReceiver receiver) override;
  int bind(SocketHandle socket, const SocketAddress& local) override {
    return inner_.bind(socket, local);
  }
  int listen(SocketHandle socket, int backlog) override { return inner_.listen(socket, backlog); }
  SocketHandle accept(SocketHandle socket, SocketAddress* peer) override;
  int connect(SocketHandle socket, const SocketAddress& remote) override {
    return inner_.connect(socket, remote);
  }
  int receive(SocketHandle socket, char* buffer, int length) override;
  int send(SocketHandle socket, const char* bytes, int length) override;
  int shutdown(SocketHandle socket, int how) override;
  int close(SocketHandle socket) override;
  SocketAddress localAddress(SocketHandle socket) override { return inner_.localAddress(socket); }
  int lastError() const override { return inner_.lastError(); }
  void setLastError(int code) override { inner_.setLastError(code); }
  bool peerHasClosed(SocketHandle socket) const override;
  void postEvent(SocketEventReceiver receiver, SocketEventMessage message) override {
    inner_.postEvent(std::move(receiver), message);
  }
  EventLoop& loop() override { return inner_.loop(); }

 private:
  struct Listener {
    const TlsServerContext* context = nullptr;
    SocketEventReceiver owner;
    std::deque<SocketHandle> ready;  // handshakes done, for accept()
    bool acceptAnnounced = false;
  };
  struct Session;

  Session* find(SocketHandle socket) const;
  Listener* findListener(SocketHandle socket);
  void onEvent(const SocketEventMessage& message);
  void acceptPending(SocketHandle listener);
  void continueHandshake(SocketHandle socket, Session& session);
  void handshakeDone(SocketHandle socket, Session& session);
  void announceAccept(SocketHandle listener, Listener& entry);
  // Moves what the session wrote into its outgoing bytes and sends as much as the socket takes;
  // false when the socket failed.
  bool flush(SocketHandle socket, Session& session);
  // Takes encrypted bytes from the socket into the session: the count, 0 at the peer's end, or
  // negative (would-block or failure).
  int takeInput(SocketHandle socket, Session& session);
  void closeSession(SocketHandle socket);
  void armHandshakeTimer();
  void expireHandshakes();

  StreamSockets& inner_;
  int handshakeLimitMs_;
  std::vector<std::unique_ptr<Listener>> listeners_;        // by descriptor
  std::vector<std::unique_ptr<Session>> sessions_;          // by descriptor
  struct Handshake {
    SocketHandle socket;
    std::uint64_t generation;
    std::int64_t deadline;  // milliseconds of the steady clock
  };
  std::deque<Handshake> handshakes_;  // in the order they began, so their deadlines too
  std::size_t handshaking_ = 0;       // sessions whose handshake is under way
  std::uint64_t handshakesAbandoned_ = 0;
  std::uint64_t nextGeneration_ = 1;
  bool timerArmed_ = false;
  const LiveRegistration<TlsSockets> self_{this};
};

}  // namespace platform
