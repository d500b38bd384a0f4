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
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "live_handle.h"
#include "stream_sockets.h"
#include "tls_context.h"

struct ssl_st;

namespace platform {

// What a client learns of the server's certificate once the handshake is done.
struct TlsPeer {
  std::string fingerprint;  // SHA-256, as TlsServerContext::fingerprint() gives it
  bool selfSigned = false;  // issued by itself, so no authority stands behind it
  bool chainTrusted = false;  // an authority of the system's vouches for it
  std::string chainProblem;   // why not, as OpenSSL says it
  bool nameMatches = false;   // it is for the host name (or address) connected to
  bool expired = false;       // outside its dates
};

class TlsSockets final : public StreamSockets {
 public:
  // Judges a client connection's certificate: calls settleClientTls(socket, trust) then or
  // later (the connection waits meanwhile). A connection not trusted is closed: the owner gets
  // FD_CLOSE.
  using TlsJudge = std::function<void(SocketHandle socket, const TlsPeer& peer)>;
  // Tells why a client connection's handshake failed (refused, broken, or not done in time);
  // the owner gets FD_CLOSE after it.
  using TlsFailure = std::function<void(SocketHandle socket, const std::string& reason)>;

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
  // The next connect of `socket` (whose events were selected through this) speaks TLS with the
  // server `host` (a name, or an address as text), checked against the system's authorities.
  void startClientTls(SocketHandle socket, const std::string& host, TlsJudge judge,
                      TlsFailure failure);
  void settleClientTls(SocketHandle socket, bool trust);

  // Told how many handshakes were just closed unfinished (at the limit of time or number).
  void onHandshakesAbandoned(std::function<void(std::uint64_t count)> told) {
    abandonedTold_ = std::move(told);
  }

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
  struct Owner {
    std::uint16_t mask = 0;
    SocketEventReceiver receiver;
  };

  // A session over two memory buffers, or nullptr without memory for one.
  static std::unique_ptr<Session> newSession(struct ssl_ctx_st* context);
  Session* find(SocketHandle socket) const;
  Listener* findListener(SocketHandle socket);
  void onEvent(const SocketEventMessage& message);
  void acceptPending(SocketHandle listener);
  void continueHandshake(SocketHandle socket, Session& session);
  void onClientEvent(const SocketEventMessage& message);
  // The event an established connection's owner gets for one from the socket, if any.
  std::optional<SocketEventMessage> ownerEvent(const SocketEventMessage& message, Session& session);
  // FD_READ when text waits, FD_CLOSE (once) at the session's end, else 0.
  std::uint16_t readEventFor(SocketHandle socket, Session& session);
  void judgeServer(SocketHandle socket, Session& session);
  void failClient(SocketHandle socket, Session& session, const std::string& reason);
  void deliverToOwner(SocketHandle socket, const SocketEventMessage& message);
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
  std::vector<Owner> owners_;  // by descriptor: who gets the events of a socket selected here
  struct ssl_ctx_st* clientContext_ = nullptr;
  struct Handshake {
    SocketHandle socket;
    std::uint64_t generation;
    std::int64_t deadline;  // milliseconds of the steady clock
  };
  std::deque<Handshake> handshakes_;  // in the order they began, so their deadlines too
  std::size_t handshaking_ = 0;       // sessions whose handshake is under way
  std::uint64_t handshakesAbandoned_ = 0;
  std::function<void(std::uint64_t)> abandonedTold_;
  void tellAbandoned(std::uint64_t before) {
    if (abandonedTold_ && handshakesAbandoned_ > before) abandonedTold_(handshakesAbandoned_ - before);
  }
  std::uint64_t nextGeneration_ = 1;
  bool timerArmed_ = false;
  const LiveRegistration<TlsSockets> self_{this};
};

}  // namespace platform
