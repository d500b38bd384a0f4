#include "tls_sockets.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <array>
#include <chrono>

namespace platform {

namespace {

// The most plain text one send() encrypts: one TLS record.
constexpr int RECORD_SIZE = 16 * 1024;
// Encrypted bytes taken from the socket per receive call of the layer underneath.
constexpr int INPUT_PIECE = 16 * 1024;

std::int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

struct TlsSockets::Session {
  SSL* ssl = nullptr;
  BIO* input = nullptr;   // encrypted bytes from the peer, read by the session
  BIO* output = nullptr;  // encrypted bytes for the peer, written by the session
  SocketHandle listener = INVALID_SOCKET;
  SocketAddress peer;
  std::uint64_t generation = 0;
  bool established = false;
  bool peerEnded = false;       // the peer's stream or session has ended
  bool ownerWaitsWrite = false;  // a send said would-block: FD_WRITE is owed
  bool readPosted = false;       // an FD_READ for text already decrypted is on its way
  std::string outgoing;          // encrypted bytes the socket has not taken yet
  std::size_t outgoingSent = 0;

  ~Session() { SSL_free(ssl); }  // frees both memory buffers with it
};

TlsSockets::TlsSockets(StreamSockets& inner, int handshakeLimitMs)
    : inner_(inner), handshakeLimitMs_(handshakeLimitMs) {}

TlsSockets::~TlsSockets() {
  for (std::size_t fd = 0; fd < sessions_.size(); ++fd) {
    if (sessions_[fd] != nullptr) closeSession(static_cast<SocketHandle>(fd));
  }
}

TlsSockets::Session* TlsSockets::find(SocketHandle socket) const {
  const auto index = static_cast<std::size_t>(socket);
  return socket >= 0 && index < sessions_.size() ? sessions_[index].get() : nullptr;
}

TlsSockets::Listener* TlsSockets::findListener(SocketHandle socket) {
  const auto index = static_cast<std::size_t>(socket);
  return socket >= 0 && index < listeners_.size() ? listeners_[index].get() : nullptr;
}

void TlsSockets::serveTls(SocketHandle listener, const TlsServerContext& context) {
  const auto index = static_cast<std::size_t>(listener);
  if (index >= listeners_.size()) listeners_.resize(index + 1);
  listeners_[index] = std::make_unique<Listener>();
  listeners_[index]->context = &context;
}

int TlsSockets::selectEvents(SocketHandle socket, std::uint16_t mask,
                             SocketEventReceiver receiver) {
  Listener* listener = findListener(socket);
  if (listener == nullptr) return inner_.selectEvents(socket, mask, std::move(receiver));
  // The TLS listener's events and those of the connections it accepts come here first.
  listener->owner = std::move(receiver);
  return inner_.selectEvents(socket, mask | FD_READ | FD_WRITE | FD_CLOSE,
                             [this](const SocketEventMessage& message) { onEvent(message); });
}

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
  if (message.event == FD_WRITE) {
    if (!flush(message.socket, *session)) session->peerEnded = true;
    // Not owed, or not yet: the owner's bytes still wait for the socket.
    if (!session->ownerWaitsWrite || session->outgoingSent < session->outgoing.size()) return;
    session->ownerWaitsWrite = false;
  }
  if (message.event == FD_READ) session->readPosted = false;
  if (listener != nullptr && listener->owner) listener->owner(message);
}

void TlsSockets::acceptPending(SocketHandle listenerSocket) {
  Listener* listener = findListener(listenerSocket);
  for (;;) {
    SocketAddress peer;
    const SocketHandle socket = inner_.accept(listenerSocket, &peer);
    if (socket == INVALID_SOCKET) return;  // all taken, or the failure is retried by the layer
    SSL* ssl = SSL_new(listener->context->get());
    BIO* input = BIO_new(BIO_s_mem());
    BIO* output = BIO_new(BIO_s_mem());
    if (ssl == nullptr || input == nullptr || output == nullptr) {
      SSL_free(ssl);
      BIO_free(input);
      BIO_free(output);
      inner_.close(socket);
      continue;
    }
    BIO_set_mem_eof_return(input, -1);  // no bytes yet is not the end
    SSL_set_bio(ssl, input, output);
    SSL_set_accept_state(ssl);
    auto session = std::make_unique<Session>();
    session->ssl = ssl;
    session->input = input;
    session->output = output;
    session->listener = listenerSocket;
    session->peer = peer;
    session->generation = nextGeneration_++;
    const auto index = static_cast<std::size_t>(socket);
    if (index >= sessions_.size()) sessions_.resize(index + 1);
    sessions_[index] = std::move(session);
    ++handshaking_;
    handshakes_.push_back({socket, sessions_[index]->generation, nowMs() + handshakeLimitMs_});
    // At the bound the oldest handshake makes room: it has had the longest to finish.
    while (handshaking_ > HANDSHAKES_LIMIT && !handshakes_.empty()) {
      const Handshake oldest = handshakes_.front();
      handshakes_.pop_front();
      Session* waiting = find(oldest.socket);
      if (waiting != nullptr && waiting->generation == oldest.generation && !waiting->established) {
        ++handshakesAbandoned_;
        closeSession(oldest.socket);
      }
    }
    armHandshakeTimer();
  }
}

int TlsSockets::takeInput(SocketHandle socket, Session& session) {
  std::array<char, INPUT_PIECE> piece;
  const int received = inner_.receive(socket, piece.data(), INPUT_PIECE);
  if (received > 0) BIO_write(session.input, piece.data(), received);
  if (received == 0) session.peerEnded = true;
  return received;
}

void TlsSockets::continueHandshake(SocketHandle socket, Session& session) {
  for (;;) {
    const int received = takeInput(socket, session);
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
  if (!sent || (reason != SSL_ERROR_WANT_READ && reason != SSL_ERROR_WANT_WRITE)) {
    ERR_clear_error();
    closeSession(socket);
  }
}

void TlsSockets::handshakeDone(SocketHandle socket, Session& session) {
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

void TlsSockets::announceAccept(SocketHandle listenerSocket, Listener& listener) {
  if (listener.acceptAnnounced || listener.ready.empty()) return;
  listener.acceptAnnounced = true;
  inner_.postEvent(
      [self = self_.handle(), listenerSocket](const SocketEventMessage& message) {
        TlsSockets* owner = self.get();
        Listener* entry = owner != nullptr ? owner->findListener(listenerSocket) : nullptr;
        if (entry == nullptr) return;
        entry->acceptAnnounced = false;
        if (!entry->ready.empty() && entry->owner) entry->owner(message);
      },
      {listenerSocket, FD_ACCEPT, 0});
}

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
    inner_.postEvent([this](const SocketEventMessage& m) { onEvent(m); }, {ready, FD_READ, 0});
    return ready;
  }
  inner_.setLastError(WSAEWOULDBLOCK);
  return INVALID_SOCKET;
}

int TlsSockets::receive(SocketHandle socket, char* buffer, int length) {
  Session* session = find(socket);
  if (session == nullptr) return inner_.receive(socket, buffer, length);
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
    const int received = takeInput(socket, *session);
    if (received == 0) return 0;
    if (received < 0) return SOCKET_ERROR;  // would-block or the failure, as the layer said
  }
}

int TlsSockets::send(SocketHandle socket, const char* bytes, int length) {
  Session* session = find(socket);
  if (session == nullptr) return inner_.send(socket, bytes, length);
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
  if (!flush(socket, *session)) {
    inner_.setLastError(WSAECONNRESET);
    return SOCKET_ERROR;
  }
  return written;
}

bool TlsSockets::flush(SocketHandle socket, Session& session) {
  if (session.outgoingSent == session.outgoing.size()) {
    session.outgoing.clear();
    session.outgoingSent = 0;
  }
  std::array<char, INPUT_PIECE> piece;
  for (int taken; (taken = BIO_read(session.output, piece.data(), INPUT_PIECE)) > 0;) {
    session.outgoing.append(piece.data(), static_cast<std::size_t>(taken));
  }
  while (session.outgoingSent < session.outgoing.size()) {
    const std::size_t left = session.outgoing.size() - session.outgoingSent;
    const int sent = inner_.send(socket, session.outgoing.data() + session.outgoingSent,
                                 static_cast<int>(std::min<std::size_t>(left, 1 << 20)));
    if (sent < 0) return inner_.lastError() == WSAEWOULDBLOCK;
    session.outgoingSent += static_cast<std::size_t>(sent);
  }
  session.outgoing.clear();
  session.outgoingSent = 0;
  return true;
}

int TlsSockets::shutdown(SocketHandle socket, int how) {
  Session* session = find(socket);
  if (session != nullptr && how != SD_RECEIVE && session->established) {
    SSL_shutdown(session->ssl);  // our close_notify, so the peer knows the text is whole
    ERR_clear_error();
    flush(socket, *session);
  }
  return inner_.shutdown(socket, how);
}

int TlsSockets::close(SocketHandle socket) {
  Session* session = find(socket);
  if (session != nullptr) {
    if (!session->established) --handshaking_;
    sessions_[static_cast<std::size_t>(socket)].reset();
  }
  if (findListener(socket) != nullptr) listeners_[static_cast<std::size_t>(socket)].reset();
  return inner_.close(socket);
}

void TlsSockets::closeSession(SocketHandle socket) {
  close(socket);
}

bool TlsSockets::peerHasClosed(SocketHandle socket) const {
  const Session* session = find(socket);
  if (session == nullptr) return inner_.peerHasClosed(socket);
  return session->peerEnded && SSL_pending(session->ssl) == 0;
}

void TlsSockets::armHandshakeTimer() {
  if (timerArmed_ || handshakes_.empty()) return;
  timerArmed_ = true;
  const std::int64_t wait = std::max<std::int64_t>(0, handshakes_.front().deadline - nowMs());
  inner_.loop().postAfter(static_cast<int>(wait) + 1, [self = self_.handle()] {
    if (TlsSockets* owner = self.get()) owner->expireHandshakes();
  });
}

void TlsSockets::expireHandshakes() {
  timerArmed_ = false;
  const std::int64_t now = nowMs();
  while (!handshakes_.empty()) {
    const Handshake oldest = handshakes_.front();
    const Session* session = find(oldest.socket);
    const bool waiting =
        session != nullptr && session->generation == oldest.generation && !session->established;
    if (waiting && oldest.deadline > now) break;
    handshakes_.pop_front();
    if (waiting) {
      ++handshakesAbandoned_;
      closeSession(oldest.socket);
    }
  }
  armHandshakeTimer();
}

}  // namespace platform
