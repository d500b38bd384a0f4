#pragma once
// The sockets of a server with many connections and the event loop under them: io_uring where
// the system gives it, else the readiness layer on the epoll loop. The choice is made once, at
// start, and said once on standard error; KIT_RELAY_BACKEND=epoll asks for the readiness layer
// (tests run both).

#include <memory>
#include <string>

#include "socket_event_loop.h"
#include "stream_sockets.h"

namespace platform {

struct ServerSockets {
  std::unique_ptr<EventLoop> loop;
  std::unique_ptr<StreamSockets> sockets;  // made on `loop`, so it goes first
  std::string backend;                     // "io_uring" or "epoll"
};

ServerSockets makeServerSockets();

}  // namespace platform
