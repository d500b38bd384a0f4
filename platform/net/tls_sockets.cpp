/*
 * Runs TLS on top of another socket layer, so that an owner reads and writes plain text with the
 * calls and events of a plain socket. OpenSSL touches no socket itself: takeInput() carries
 * encrypted bytes from the inner layer into a session, and flush() carries them out. An accepted
 * connection reaches its owner after its handshake, while a client's also waits for a verdict on
 * the server's certificate. The tables are indexed by socket number, and a socket without a
 * session goes straight to the inner layer. A listener needs serveTls() before selectEvents(),
 * which picks the route of its events.
 */
#include "tls_sockets.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>

namespace platform {

namespace {

// The most plain text one send() encrypts: one TLS record.
constexpr int RECORD_SIZE = 16 * 1024;
// Encrypted bytes taken from the socket per receive call of the layer underneath.
constexpr int INPUT_PIECE = 16 * 1024;
// Encrypted bytes a readable event takes in ahead of the owner's receive calls.
constexpr std::size_t READ_AHEAD_LIMIT = 64 * 1024;

// Deadlines are counted on the steady clock, so setting the system's time neither shortens nor
// stretches a handshake's limit.
std::int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// One connection's TLS state, owned by its slot in sessions_. A server's session goes from
// handshake to established; a client's passes through judging in between and may end as broken.
// close() destroys it, so code that runs a callback must look it up again before using it.
struct TlsSockets::Session {
  SSL* ssl = nullptr;
  BIO* input = nullptr;   // encrypted bytes from the peer, read by the session
  BIO* output = nullptr;  // encrypted bytes for the peer, written by the session
  SocketHandle listener = INVALID_SOCKET;
  SocketAddress peer;
  // Tells this connection from an earlier or later one with the same socket number. Queue entries
  // and callers of outside callbacks keep a copy to compare.
  std::uint64_t generation = 0;
  // For a client this turns true when the certificate is accepted, which is later than the end of
  // OpenSSL's own handshake.
  bool established = false;
  bool peerEnded = false;       // the peer's stream or session has ended
  bool ownerWaitsWrite = false;  // a send said would-block: FD_WRITE is owed
  // Keeps a series of short receive() calls from posting one event each.
  bool readPosted = false;       // an FD_READ for text already decrypted is on its way
  std::string outgoing;          // encrypted bytes the socket has not taken yet
  // The first outgoingSent bytes of outgoing are already on the socket. Equal to its size means
  // that nothing waits.
  std::size_t outgoingSent = 0;
  // A client's connection: the server's name, and who judges its certificate.
  bool client = false;
  bool broken = false;    // refused or failed: reads as the peer's end
  bool judging = false;   // waits for settleClientTls
  bool inJudge = false;   // the judge is running now
  // -1 while nothing has been said, which leaves the session judging after the judge returns.
  int decision = -1;      // what settleClientTls said while the judge ran: 0 refuse, 1 trust
  bool closePending = false;  // the peer closed while the judge ran
  bool closeDelivered = false;  // the owner has been told of the end
  std::string host;
  TlsJudge judge;
  TlsFailure failure;

  ~Session() { SSL_free(ssl); }  // frees both memory buffers with it
};

// Builds a session that talks to two memory buffers instead of a socket; nullptr when OpenSSL
// cannot make one of the parts. The caller still has to choose the accepting or the connecting
// side.
std::unique_ptr<TlsSockets::Session> TlsSockets::newSession(ssl_ctx_st* context) {
  SSL* ssl = SSL_new(context);
  BIO* input = BIO_new(BIO_s_mem());
  BIO* output = BIO_new(BIO_s_mem());
  // Until SSL_set_bio() the buffers belong to nobody else, so each part is freed by itself. The
  // free functions accept null for the part that failed.
  if (ssl == nullptr || input == nullptr || output == nullptr) {
    SSL_free(ssl);
    BIO_free(input);
    BIO_free(output);
    return nullptr;
  }
  // An empty buffer then makes OpenSSL report SSL_ERROR_WANT_READ, which the receive and handshake
  // code takes as "fetch more"; with an end reported instead, every pause would look like a closed
  // stream.
  BIO_set_mem_eof_return(input, -1);  // no bytes yet is not the end
  SSL_set_bio(ssl, input, output);
  auto session = std::make_unique<Session>();
  session->ssl = ssl;
  session->input = input;
  session->output = output;
  return session;
}

TlsSockets::TlsSockets(StreamSockets& inner, int handshakeLimitMs)
    : inner_(inner), handshakeLimitMs_(handshakeLimitMs) {}

// Server connections are closed together with their sockets. Closing empties a slot without
// shrinking the table, so the loop's index stays valid.
TlsSockets::~TlsSockets() {
  for (std::size_t fd = 0; fd < sessions_.size(); ++fd) {
    if (sessions_[fd] != nullptr && !sessions_[fd]->client) {
      closeSession(static_cast<SocketHandle>(fd));
    }
  }
  sessions_.clear();  // a client's sockets are its owner's to close
  SSL_CTX_free(clientContext_);
}

// The pointer stays good while the table grows, since the table holds pointers and not the
// sessions themselves; it dies with close().
TlsSockets::Session* TlsSockets::find(SocketHandle socket) const {
  const auto index = static_cast<std::size_t>(socket);
  return socket >= 0 && index < sessions_.size() ? sessions_[index].get() : nullptr;
}

TlsSockets::Listener* TlsSockets::findListener(SocketHandle socket) {
  const auto index = static_cast<std::size_t>(socket);
  return socket >= 0 && index < listeners_.size() ? listeners_[index].get() : nullptr;
}

// Keeps the address of the context alone, so the context must outlive the listener's use. A second
// call for the same listener starts with a fresh entry: no owner and an empty ready queue.
void TlsSockets::serveTls(SocketHandle listener, const TlsServerContext& context) {
  const auto index = static_cast<std::size_t>(listener);
  if (index >= listeners_.size()) listeners_.resize(index + 1);
  listeners_[index] = std::make_unique<Listener>();
  listeners_[index]->context = &context;
}

// Takes one of three routes: a TLS listener's events go to onEvent(), a client session's to
// onClientEvent(), and those of other sockets directly to the receiver.
int TlsSockets::selectEvents(SocketHandle socket, std::uint16_t mask,
                             SocketEventReceiver receiver) {
  Listener* listener = findListener(socket);
  if (listener == nullptr) {
    const auto index = static_cast<std::size_t>(socket);
    if (socket < 0) return inner_.selectEvents(socket, mask, std::move(receiver));
    if (index >= owners_.size()) owners_.resize(index + 1);
    // Kept even for a socket that is plain so far: startClientTls() may come later and needs the
    // receiver and mask to put itself in between.
    owners_[index] = {mask, std::move(receiver)};
    const Session* session = find(socket);
    if (session != nullptr && session->client) {
      // TLS needs reads, writes and the close for itself even when the owner did not ask for them.
      // deliverToOwner() filters by the owner's own mask again.
      return inner_.selectEvents(
          socket, mask | FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE,
          [this](const SocketEventMessage& message) { onClientEvent(message); });
    }
    // The parameter has been moved into the table, so the receiver is passed on from there.
    return inner_.selectEvents(socket, mask, owners_[index].receiver);
  }
  // The TLS listener's events and those of the connections it accepts come here first.
  listener->owner = std::move(receiver);
  // The owner's mask brings FD_ACCEPT; the added events drive the handshakes of accepted
  // connections, whatever the owner asked for.
  return inner_.selectEvents(socket, mask | FD_READ | FD_WRITE | FD_CLOSE,
                             [this](const SocketEventMessage& message) { onEvent(message); });
}

// Until a connection is established its events only push the handshake on, and a failure closes it
// without a word to the owner, who has not heard of it yet. After that they pass through
// ownerEvent().
void TlsSockets::onEvent(const SocketEventMessage& message) {
  if (Listener* listener = findListener(message.socket)) {
    if (message.event == FD_ACCEPT && message.error == 0) {
      acceptPending(message.socket);
    } else if (listener->owner) {
      listener->owner(message);
    }
    return;
  }
  Session* session = find(message.socket);
  // An event still under way when its connection was closed ends here.
  if (session == nullptr) return;
  if (!session->established) {
    if (message.event == FD_CLOSE) {
      closeSession(message.socket);
    } else if (message.event == FD_READ) {
      continueHandshake(message.socket, *session);
    } else if (message.event == FD_WRITE && !flush(message.socket, *session)) {
      closeSession(message.socket);
    }
    return;
  }
  Listener* listener = findListener(session->listener);
  // Done before asking whether the listener still has an owner, so waiting encrypted bytes go out
  // even when nobody is left to be told.
  const std::optional<SocketEventMessage> owed = ownerEvent(message, *session);
  if (owed && listener != nullptr && listener->owner) listener->owner(*owed);
}

// Turns a socket's event into the one the owner would get from a plain socket, or into nothing. If
// half a record arrives, the socket is readable but there is no text yet, so the owner is not
// woken.
std::optional<SocketEventMessage> TlsSockets::ownerEvent(const SocketEventMessage& message,
                                                         Session& session) {
  SocketEventMessage owed = message;
  if (message.event == FD_WRITE) {
    if (!flush(message.socket, session)) session.peerEnded = true;
    // Not owed, or not yet: the owner's bytes still wait for the socket.
    if (!session.ownerWaitsWrite || session.outgoingSent < session.outgoing.size()) return {};
    // One would-block earns one FD_WRITE; later writable events stay silent until a send() is held
    // up again.
    session.ownerWaitsWrite = false;
  } else if (message.event == FD_READ) {
    // Cleared first, so that a receive() called from the owner's handler can post the next event.
    session.readPosted = false;
    owed.event = readEventFor(message.socket, session);
    if (owed.event == 0) return {};
  } else if (message.event == FD_CLOSE) {
    // readEventFor() may already have turned an earlier FD_READ into the close, and the owner
    // should hear of the end once.
    if (session.closeDelivered) return {};
    session.closeDelivered = true;
  }
  return owed;
}

// Takes all waiting connections and starts a session for each. They come to the owner later,
// through continueHandshake(), the listener's ready queue and accept().
void TlsSockets::acceptPending(SocketHandle listenerSocket) {
  Listener* listener = findListener(listenerSocket);
  // Taken before the loop, so tellAbandoned() gets the count from before any handshake given up
  // below.
  const std::uint64_t abandonedBefore = handshakesAbandoned_;
  for (;;) {
    SocketAddress peer;
    const SocketHandle socket = inner_.accept(listenerSocket, &peer);
    if (socket == INVALID_SOCKET) break;  // all taken, or the failure is retried by the layer
    std::unique_ptr<Session> session = newSession(listener->context->get());
    if (session == nullptr) {
      inner_.close(socket);
      continue;
    }
    SSL_set_accept_state(session->ssl);
    session->listener = listenerSocket;
    session->peer = peer;
    session->generation = nextGeneration_++;
    const auto index = static_cast<std::size_t>(socket);
    if (index >= sessions_.size()) sessions_.resize(index + 1);
    sessions_[index] = std::move(session);
    ++handshaking_;
    // Each entry adds the same limit to a clock that does not go back, so the queue is ordered by
    // deadline and its front is due first.
    handshakes_.push_back({socket, sessions_[index]->generation, nowMs() + handshakeLimitMs_});
    // At the bound the oldest handshake makes room: it has had the longest to finish.
    while (handshaking_ > HANDSHAKES_LIMIT && !handshakes_.empty()) {
      const Handshake oldest = handshakes_.front();
      handshakes_.pop_front();
      Session* waiting = find(oldest.socket);
      // Entries stay queued after their handshake ends. If socket 7 was closed at generation 3 and
      // reused at generation 9, the entry with 3 no longer matches, and the new connection is left
      // alone.
      if (waiting != nullptr && waiting->generation == oldest.generation && !waiting->established) {
        ++handshakesAbandoned_;
        closeSession(oldest.socket);
      }
    }
    armHandshakeTimer();
  }
  tellAbandoned(abandonedBefore);
}

// Moves up to 16 KiB of encrypted bytes into the session and returns the inner layer's result:
// positive for bytes, 0 for the end, negative for a failure whose code is still in lastError().
int TlsSockets::takeInput(SocketHandle socket, Session& session) {
  std::array<char, INPUT_PIECE> piece;
  const int received = inner_.receive(socket, piece.data(), INPUT_PIECE);
  if (received > 0) BIO_write(session.input, piece.data(), received);
  if (received == 0) session.peerEnded = true;
  return received;
}

// Returns FD_READ when text can be read, FD_CLOSE when the stream has ended with no text left, and
// 0 when the owner has nothing to hear yet.
std::uint16_t TlsSockets::readEventFor(SocketHandle socket, Session& session) {
  // As the plain layer reads ahead to tell bytes from the end, so here: what has come is taken
  // in (up to a bound) and looked at, and the session's end shows as FD_CLOSE, not as bytes.
  while (!session.peerEnded && BIO_ctrl_pending(session.input) < READ_AHEAD_LIMIT &&
         takeInput(socket, session) > 0) {
  }
  char first;
  // Peeking decrypts a record but leaves its text for the owner's receive(). It comes before the
  // test for the end, so text sent just before a close is delivered first.
  const int peeked = SSL_peek(session.ssl, &first, 1);
  if (peeked > 0) return FD_READ;
  if (SSL_get_error(session.ssl, peeked) != SSL_ERROR_WANT_READ) {
    ERR_clear_error();
    session.peerEnded = true;
  }
  if (!session.peerEnded || session.closeDelivered) return 0;
  session.closeDelivered = true;
  return FD_CLOSE;
}

// Gathers everything the socket has, then takes one handshake step. After each closeSession() the
// session is gone, hence the immediate returns.
void TlsSockets::continueHandshake(SocketHandle socket, Session& session) {
  for (;;) {
    const int received = takeInput(socket, session);
    // The limit bounds how much a peer can make the server store before its handshake is done.
    // Would-block is the normal way out of this loop.
    if (received == 0 || (received < 0 && inner_.lastError() != WSAEWOULDBLOCK) ||
        BIO_ctrl_pending(session.input) > HANDSHAKE_INPUT_LIMIT) {
      closeSession(socket);
      return;
    }
    if (received < 0) break;
  }
  const int result = SSL_do_handshake(session.ssl);
  const bool sent = flush(socket, session);  // the server's answer, or the alert of a failure
  if (result == 1 && sent) {
    handshakeDone(socket, session);
    return;
  }
  const int reason = SSL_get_error(session.ssl, result);
  // A true result from flush() means the connection still works, not that every byte has left; the
  // rest follows on FD_WRITE. A handshake that merely wants more from the peer stays open for the
  // next event.
  if (!sent || (reason != SSL_ERROR_WANT_READ && reason != SSL_ERROR_WANT_WRITE)) {
    ERR_clear_error();
    closeSession(socket);
  }
}

void TlsSockets::handshakeDone(SocketHandle socket, Session& session) {
  // Set before any closeSession() below: close() lowers handshaking_ for an unestablished session,
  // and the count would drop twice.
  session.established = true;
  --handshaking_;
  Listener* listener = findListener(session.listener);
  if (listener == nullptr) {
    closeSession(socket);
    return;
  }
  listener->ready.push_back(socket);
  announceAccept(session.listener, *listener);
}

// Keeps one FD_ACCEPT under way per listener. With three connections ready, the first event is
// posted here, and each accept() that leaves others waiting posts the next.
void TlsSockets::announceAccept(SocketHandle listenerSocket, Listener& listener) {
  if (listener.acceptAnnounced || listener.ready.empty()) return;
  listener.acceptAnnounced = true;
  // The listener, or this whole object, may be gone when the event runs, so it carries a handle
  // and a socket number and looks both up again.
  inner_.postEvent(
      [self = self_.handle(), listenerSocket](const SocketEventMessage& message) {
        TlsSockets* owner = self.get();
        Listener* entry = owner != nullptr ? owner->findListener(listenerSocket) : nullptr;
        if (entry == nullptr) return;
        // Cleared before the owner runs, because the accept() it calls must be able to announce
        // the next connection.
        entry->acceptAnnounced = false;
        if (!entry->ready.empty() && entry->owner) entry->owner(message);
      },
      {listenerSocket, FD_ACCEPT, 0});
}

// Gives out connections whose handshake is finished, and says would-block when there are none, as
// a plain listener does.
SocketHandle TlsSockets::accept(SocketHandle socket, SocketAddress* peer) {
  Listener* listener = findListener(socket);
  if (listener == nullptr) return inner_.accept(socket, peer);
  while (!listener->ready.empty()) {
    const SocketHandle ready = listener->ready.front();
    listener->ready.pop_front();
    Session* session = find(ready);
    if (session == nullptr || !session->established) continue;  // closed while it waited
    if (peer != nullptr) *peer = session->peer;
    announceAccept(socket, *listener);
    // What came behind the handshake, and what comes later, is the owner's to read.
    session->readPosted = true;
    // Text sent right behind the handshake may already be in the session's buffer, where no socket
    // event would report it, so one is posted.
    inner_.postEvent([this](const SocketEventMessage& m) { onEvent(m); }, {ready, FD_READ, 0});
    return ready;
  }
  inner_.setLastError(WSAEWOULDBLOCK);
  return INVALID_SOCKET;
}

// Reads from the session first and goes to the socket when that is not enough. The results are a
// plain socket's: a count, 0 at the end, or SOCKET_ERROR with the code set.
int TlsSockets::receive(SocketHandle socket, char* buffer, int length) {
  Session* session = find(socket);
  if (session == nullptr) return inner_.receive(socket, buffer, length);
  if (session->broken) return 0;
  // This also holds back a client whose certificate is still being judged, so no text from the
  // server reaches the owner before it is trusted.
  if (!session->established) {
    inner_.setLastError(WSAEWOULDBLOCK);
    return SOCKET_ERROR;
  }
  for (;;) {
    const int read = SSL_read(session->ssl, buffer, length);
    if (read > 0) {
      // More may wait decrypted, or encrypted in the session: the owner hears of it as it would
      // of bytes still waiting on a socket.
      if (!session->readPosted &&
          (SSL_pending(session->ssl) > 0 || BIO_ctrl_pending(session->input) > 0)) {
        session->readPosted = true;
        inner_.postEvent([this](const SocketEventMessage& m) { onEvent(m); },
                         {socket, FD_READ, 0});
      }
      return read;
    }
    const int reason = SSL_get_error(session->ssl, read);
    if (reason != SSL_ERROR_WANT_READ) {
      // The peer's close_notify, or bytes that are no TLS: either way its stream is over.
      ERR_clear_error();
      session->peerEnded = true;
      return 0;
    }
    if (session->peerEnded) return 0;
    // One piece may not complete a record: 16384 bytes of text take 16406 on the wire with the
    // 5-byte header, the type byte and a 16-byte tag, so the loop comes round again.
    const int received = takeInput(socket, *session);
    if (received == 0) return 0;
    if (received < 0) return SOCKET_ERROR;  // would-block or the failure, as the layer said
  }
}

// Takes at most one record of text and returns how much it took. An owner sending 40000 bytes gets
// 16384, 16384 and 7232 if the socket keeps up. Text that was counted must not be sent again, even
// if its encrypted form still waits here.
int TlsSockets::send(SocketHandle socket, const char* bytes, int length) {
  Session* session = find(socket);
  if (session == nullptr) return inner_.send(socket, bytes, length);
  if (session->broken) {
    inner_.setLastError(WSAECONNRESET);
    return SOCKET_ERROR;
  }
  if (!session->established) {
    session->ownerWaitsWrite = true;
    inner_.setLastError(WSAEWOULDBLOCK);
    return SOCKET_ERROR;
  }
  // Would-block has to be said before encrypting, since a record once made must be sent. Clearing
  // the backlog first also keeps outgoing from growing with every call.
  if (session->outgoingSent < session->outgoing.size()) {
    if (!flush(socket, *session)) {
      inner_.setLastError(WSAECONNRESET);
      return SOCKET_ERROR;
    }
    if (session->outgoingSent < session->outgoing.size()) {
      session->ownerWaitsWrite = true;
      inner_.setLastError(WSAEWOULDBLOCK);
      return SOCKET_ERROR;
    }
  }
  if (length <= 0) return 0;
  const int written = SSL_write(session->ssl, bytes, std::min(length, RECORD_SIZE));
  if (written <= 0) {
    ERR_clear_error();
    inner_.setLastError(WSAECONNRESET);
    return SOCKET_ERROR;
  }
  // Succeeds even if the socket took only part; the remainder is held, and the next send() meets
  // it as backlog.
  if (!flush(socket, *session)) {
    inner_.setLastError(WSAECONNRESET);
    return SOCKET_ERROR;
  }
  return written;
}

// Collects what the session wrote and sends as much as the socket takes. False means that the
// connection failed; a full socket is still true, so callers who need to know compare outgoingSent
// with the size.
bool TlsSockets::flush(SocketHandle socket, Session& session) {
  if (session.outgoingSent == session.outgoing.size()) {
    session.outgoing.clear();
    session.outgoingSent = 0;
  }
  std::array<char, INPUT_PIECE> piece;
  for (int taken; (taken = BIO_read(session.output, piece.data(), INPUT_PIECE)) > 0;) {
    // Added behind the bytes still unsent, because the peer can only decrypt the records in the
    // order they were made.
    session.outgoing.append(piece.data(), static_cast<std::size_t>(taken));
  }
  while (session.outgoingSent < session.outgoing.size()) {
    const std::size_t left = session.outgoing.size() - session.outgoingSent;
    const int sent = inner_.send(socket, session.outgoing.data() + session.outgoingSent,
                                 static_cast<int>(std::min<std::size_t>(left, 1 << 20)));
    // The rest waits for FD_WRITE. Of 20000 bytes with 12000 taken, outgoingSent is 12000, and the
    // next call starts with the remaining 8000.
    if (sent < 0) return inner_.lastError() == WSAEWOULDBLOCK;
    session.outgoingSent += static_cast<std::size_t>(sent);
  }
  session.outgoing.clear();
  session.outgoingSent = 0;
  return true;
}

// The goodbye has to be handed over before the inner layer shuts the sending side. Shutting only
// the receiving side sends none.
int TlsSockets::shutdown(SocketHandle socket, int how) {
  Session* session = find(socket);
  if (session != nullptr && how != SD_RECEIVE && session->established) {
    SSL_shutdown(session->ssl);  // our close_notify, so the peer knows the text is whole
    ERR_clear_error();
    flush(socket, *session);
  }
  return inner_.shutdown(socket, how);
}

// Clears all state kept under the number before the inner layer releases it, since the system may
// give the same number to the next socket. It sends no close_notify; that is shutdown()'s work.
int TlsSockets::close(SocketHandle socket) {
  Session* session = find(socket);
  if (session != nullptr) {
    // handshaking_ counts unfinished server connections; clients were never added to it.
    if (!session->established && !session->client) --handshaking_;
    sessions_[static_cast<std::size_t>(socket)].reset();
  }
  if (socket >= 0 && static_cast<std::size_t>(socket) < owners_.size()) {
    owners_[static_cast<std::size_t>(socket)] = {};
  }
  if (findListener(socket) != nullptr) listeners_[static_cast<std::size_t>(socket)].reset();
  return inner_.close(socket);
}

void TlsSockets::closeSession(SocketHandle socket) {
  close(socket);
}

// Decrypted text that is still unread keeps the answer false, so the owner does not drop it.
bool TlsSockets::peerHasClosed(SocketHandle socket) const {
  const Session* session = find(socket);
  if (session == nullptr) return inner_.peerHasClosed(socket);
  return session->peerEnded && SSL_pending(session->ssl) == 0;
}

// Prepares the session; the handshake itself starts when onClientEvent() sees FD_CONNECT, so this
// has to come before that event.
void TlsSockets::startClientTls(SocketHandle socket, const std::string& host, TlsJudge judge,
                                TlsFailure failure) {
  if (clientContext_ == nullptr) {
    clientContext_ = SSL_CTX_new(TLS_client_method());
    if (clientContext_ == nullptr) return;
    SSL_CTX_set_min_proto_version(clientContext_, TLS1_3_VERSION);
    // No verify mode is set, and by OpenSSL's default a client then goes on with an untrusted
    // chain. The outcome is kept for judgeServer(), which lets the judge accept a self-signed
    // server.
    SSL_CTX_set_default_verify_paths(clientContext_);
  }
  std::unique_ptr<Session> session = newSession(clientContext_);
  if (session == nullptr) return;
  SSL_set_connect_state(session->ssl);
  // The name goes with the greeting, so a server of several names shows the right certificate;
  // an address is no name to send.
  if (!parseDottedAddress(host) && !parseIpv6Address(host)) {
    SSL_set_tlsext_host_name(session->ssl, host.c_str());
  }
  session->generation = nextGeneration_++;
  session->client = true;
  session->host = host;
  session->judge = std::move(judge);
  session->failure = std::move(failure);
  const auto index = static_cast<std::size_t>(socket);
  if (index >= sessions_.size()) sessions_.resize(index + 1);
  sessions_[index] = std::move(session);
  // The socket's events come here from now on; its owner gets them as on a plain socket.
  if (index < owners_.size() && owners_[index].receiver) {
    // Needed when the owner selected its events first. In the other order selectEvents() finds the
    // client session and sets the same route.
    inner_.selectEvents(socket, owners_[index].mask | FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE,
                        [this](const SocketEventMessage& message) { onClientEvent(message); });
  }
}

// The socket is selected for more events than the owner asked for, so its own mask decides here
// what it sees.
void TlsSockets::deliverToOwner(SocketHandle socket, const SocketEventMessage& message) {
  const auto index = static_cast<std::size_t>(socket);
  if (socket < 0 || index >= owners_.size()) return;
  const Owner& owner = owners_[index];
  if (owner.receiver && (owner.mask & message.event) != 0) owner.receiver(message);
}

// Sorts an event by the session's state: broken passes it on as it is, judging holds it back,
// established translates it, and otherwise it drives the handshake.
void TlsSockets::onClientEvent(const SocketEventMessage& message) {
  Session* session = find(message.socket);
  // The FD_CLOSE that failClient() posts reaches the owner through this branch.
  if (session == nullptr || session->broken) {
    deliverToOwner(message.socket, message);
    return;
  }
  // A held read loses nothing: the bytes stay on the socket until settleClientTls() fetches them.
  if (session->judging) {
    // Held until the certificate is judged; the end of the peer's stream is not forgotten.
    if (message.event == FD_CLOSE) session->closePending = true;
    return;
  }
  if (session->established) {
    const std::optional<SocketEventMessage> owed = ownerEvent(message, *session);
    if (owed) deliverToOwner(message.socket, *owed);
    return;
  }
  switch (message.event) {
    case FD_CONNECT:
      if (message.error == 0) {
        // The limit runs from the connection, not from startClientTls(). A failed connect skips
        // all this and goes to the owner with its error.
        handshakes_.push_back({message.socket, session->generation, nowMs() + handshakeLimitMs_});
        armHandshakeTimer();
        // The result is not needed: the server has yet to answer, and a write error shows in
        // flush().
        SSL_do_handshake(session->ssl);  // the client's greeting
        ERR_clear_error();
        if (!flush(message.socket, *session)) {
          failClient(message.socket, *session, "the connection failed");
          return;
        }
      }
      deliverToOwner(message.socket, message);
      return;
    case FD_WRITE:
      // The owner is not told, as it cannot send yet; settleClientTls() makes up for it if a
      // send() was refused meanwhile.
      if (!flush(message.socket, *session)) failClient(message.socket, *session, "the connection failed");
      return;
    case FD_CLOSE:
      failClient(message.socket, *session, "the server closed the connection during the handshake");
      return;
    case FD_READ:
      break;
    default:
      return;
  }
  for (;;) {
    const int received = takeInput(message.socket, *session);
    if (received == 0 || (received < 0 && inner_.lastError() != WSAEWOULDBLOCK)) {
      failClient(message.socket, *session, "the server closed the connection during the handshake");
      return;
    }
    if (received < 0) break;
  }
  const int result = SSL_do_handshake(session->ssl);
  // Sent whatever the result was: a finished handshake leaves the client's last message in the
  // buffer, and a failed one its alert.
  if (!flush(message.socket, *session)) {
    failClient(message.socket, *session, "the connection failed");
    return;
  }
  if (result == 1) {
    judgeServer(message.socket, *session);
    return;
  }
  const int reason = SSL_get_error(session->ssl, result);
  if (reason == SSL_ERROR_WANT_READ || reason == SSL_ERROR_WANT_WRITE) return;
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  char text[256] = "the server does not speak TLS 1.3";
  // A wrong version, or a failure without a code, keeps the plain sentence above; other failures
  // show OpenSSL's own text.
  if (code != 0 && ERR_GET_REASON(code) != SSL_R_WRONG_VERSION_NUMBER) {
    ERR_error_string_n(code, text, sizeof text);
  }
  failClient(message.socket, *session, text);
}

// Collects the facts about the server's certificate and leaves the verdict to the judge, who may
// call settleClientTls() before returning or at some later time.
void TlsSockets::judgeServer(SocketHandle socket, Session& session) {
  TlsPeer peer;
  X509* certificate = SSL_get1_peer_certificate(session.ssl);
  if (certificate != nullptr) {
    unsigned char* der = nullptr;
    const int length = i2d_X509(certificate, &der);
    if (length > 0) peer.fingerprint = certificateFingerprint(der, length);
    OPENSSL_free(der);
    // With 0 the signature itself is not checked.
    peer.selfSigned = X509_self_signed(certificate, 0) == 1;
    // The comparison gives 0 for a date it cannot read, so both tests include 0 and such a
    // certificate counts as expired. One that is not valid yet does too.
    peer.expired = X509_cmp_current_time(X509_get0_notBefore(certificate)) >= 0 ||
                   X509_cmp_current_time(X509_get0_notAfter(certificate)) <= 0;
    std::string name = session.host;
    // An IPv6 host may come in brackets: "[::1]" is checked as "::1".
    if (name.size() > 2 && name.front() == '[' && name.back() == ']') {
      name = name.substr(1, name.size() - 2);
    }
    const bool address = parseDottedAddress(name) || parseIpv6Address(name);
    // An address is compared with the certificate's IP entries, a name with its host names.
    peer.nameMatches = address ? X509_check_ip_asc(certificate, name.c_str(), 0) == 1
                               : X509_check_host(certificate, name.data(), name.size(), 0,
                                                 nullptr) == 1;
    X509_free(certificate);
  }
  const long verified = SSL_get_verify_result(session.ssl);
  peer.chainTrusted = certificate != nullptr && verified == X509_V_OK;
  if (!peer.chainTrusted) peer.chainProblem = X509_verify_cert_error_string(verified);
  // The judge may close the socket, and its number may even be in use again afterwards, so the
  // session is found anew and its generation compared.
  const std::uint64_t generation = session.generation;
  session.judging = true;
  session.inJudge = true;
  if (session.judge) {
    session.judge(socket, peer);
  } else {
    // Without a judge the server is refused.
    session.decision = 0;
  }
  Session* still = find(socket);
  if (still == nullptr || still->generation != generation) return;  // closed meanwhile
  still->inJudge = false;
  if (still->decision >= 0) settleClientTls(socket, still->decision == 1);
}

// Acts once per connection: a second verdict, or one for a closed socket, finds no session judging
// and does nothing.
void TlsSockets::settleClientTls(SocketHandle socket, bool trust) {
  Session* session = find(socket);
  if (session == nullptr || !session->judging) return;
  // During the judge's call the verdict is only noted; judgeServer() calls again with it once the
  // judge has returned.
  if (session->inJudge) {
    session->decision = trust ? 1 : 0;
    return;
  }
  session->judging = false;
  if (!trust) {
    // The empty reason skips the failure callback, since whoever refused already knows; the owner
    // just sees the connection end.
    failClient(socket, *session, {});
    return;
  }
  session->established = true;
  // What came with the server's last handshake message or while the judge thought (its events
  // were held back), and its end if it came too.
  while (!session->peerEnded && takeInput(socket, *session) > 0) {
  }
  // These bytes have left the socket, which will not report them again, so the read event is
  // posted by hand.
  if (BIO_ctrl_pending(session->input) > 0 || SSL_pending(session->ssl) > 0) {
    session->readPosted = true;
    inner_.postEvent([this](const SocketEventMessage& m) { onClientEvent(m); },
                     {socket, FD_READ, 0});
  }
  if (session->ownerWaitsWrite) {
    inner_.postEvent([this](const SocketEventMessage& m) { onClientEvent(m); },
                     {socket, FD_WRITE, 0});
  }
  // Posted after the read, so that text which came before the end is announced first. If the read
  // already told of the end, ownerEvent() drops this one.
  if (session->closePending || session->peerEnded) {
    inner_.postEvent([this](const SocketEventMessage& m) { onClientEvent(m); },
                     {socket, FD_CLOSE, 0});
  }
}

// Makes a client connection read as ended but leaves its socket open, since closing it is the
// owner's part.
void TlsSockets::failClient(SocketHandle socket, Session& session, const std::string& reason) {
  // Set before the callback, so a receive() or send() made from it already meets a finished
  // connection.
  session.broken = true;
  session.judging = false;
  const std::uint64_t generation = session.generation;
  if (!reason.empty() && session.failure) session.failure(socket, reason);
  // The callback may have closed the socket; the close event is then owed to nobody.
  if (Session* still = find(socket); still != nullptr && still->generation == generation) {
    inner_.postEvent([this](const SocketEventMessage& m) { onClientEvent(m); },
                     {socket, FD_CLOSE, 0});
  }
}

// One timer serves the whole queue, set for its front entry.
void TlsSockets::armHandshakeTimer() {
  if (timerArmed_ || handshakes_.empty()) return;
  timerArmed_ = true;
  const std::int64_t wait = std::max<std::int64_t>(0, handshakes_.front().deadline - nowMs());
  // The extra millisecond covers the clock's rounding down: a deadline 10 ms away is waited for
  // 11. A timer that still came early would simply be set again.
  inner_.loop().postAfter(static_cast<int>(wait) + 1, [self = self_.handle()] {
    if (TlsSockets* owner = self.get()) owner->expireHandshakes();
  });
}

// Drops entries that no longer wait, whatever their deadline, and gives up those that are due. A
// certificate being judged is not timed, so the judge may take as long as it needs.
void TlsSockets::expireHandshakes() {
  timerArmed_ = false;
  const std::uint64_t abandonedBefore = handshakesAbandoned_;
  const std::int64_t now = nowMs();
  while (!handshakes_.empty()) {
    const Handshake oldest = handshakes_.front();
    Session* session = find(oldest.socket);
    const bool waiting = session != nullptr && session->generation == oldest.generation &&
                         !session->established && !session->judging && !session->broken;
    // The entries behind have later deadlines, so the search ends here.
    if (waiting && oldest.deadline > now) break;
    handshakes_.pop_front();
    if (!waiting) continue;
    ++handshakesAbandoned_;
    // A client's owner knows its socket and gets the reason and a close event; an accepted
    // connection has not been announced to anybody and is simply closed.
    if (session->client) {
      failClient(oldest.socket, *session,
                 "the TLS handshake did not finish in " +
                     std::to_string(handshakeLimitMs_ / 1000) + " seconds");
    } else {
      closeSession(oldest.socket);
    }
  }
  armHandshakeTimer();
  tellAbandoned(abandonedBefore);
}

}  // namespace platform
