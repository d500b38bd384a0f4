/*
 * Chooses the socket backend: io_uring is tried unless the environment rules it out, and epoll
 * takes over when either the ring's loop or its sockets cannot be made. The reason for falling
 * back travels in one string to the message on standard error.
 */
#include "server_sockets.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "socket_event_loop_epoll.h"
#include "socket_layer.h"
#include "uring_event_loop.h"
#include "uring_sockets.h"

namespace platform {

namespace {

// The reason io_uring is not used, or empty when it may be.
std::string uringRefusal() {
  const char* asked = std::getenv("KIT_RELAY_BACKEND");
  if (asked != nullptr && std::strcmp(asked, "epoll") == 0) return "KIT_RELAY_BACKEND=epoll";
  return {};
}

void sayOnce(const std::string& text) {
  static bool said = false;
  if (said) return;
  said = true;
  std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace

ServerSockets makeServerSockets() {
  ServerSockets made;
  std::string why = uringRefusal();
  if (why.empty()) {
    std::unique_ptr<UringEventLoop> loop = UringEventLoop::create(&why);
    if (loop != nullptr) {
      try {
        made.sockets = std::make_unique<UringSockets>(*loop);
        // Moved only once the sockets exist: if their constructor throws, made.loop is still empty
        // and the ring's loop is destroyed before the epoll one is made. The move leaves the loop
        // object where it is, so the reference given to the sockets stays valid.
        made.loop = std::move(loop);
        made.backend = "io_uring";
        sayOnce("Sockets through io_uring");
        return made;
      } catch (const std::system_error& error) {
        why = error.what();
      }
    }
  }
  made.loop = makeServerEventLoop();
  made.sockets = std::make_unique<Sockets>(*made.loop);
  made.backend = "epoll";
  sayOnce("Sockets through epoll (io_uring not used: " + why + ")");
  return made;
}

}  // namespace platform
