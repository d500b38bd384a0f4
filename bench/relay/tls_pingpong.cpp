// Ping-pong load on the relay over plain TCP or TLS: N pairs of clients on loopback, each pair
// answering every message it receives at once, so one message per pair is in flight. Reports
// relayed messages per second and the one-way latency percentiles, in the form of the peer
// benchmark's load (tls_peer_bench.sh runs it beside the minimal relay).
//   tls_pingpong plain|tls PORT PAIRS SECONDS SIZE [IDLE]
// IDLE more clients log in first (over the same transport) and stay connected, silent, while the
// pairs run. With RSS_PID set, the resident memory that process gained while they logged in is
// printed per idle client.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace {

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct Conn {
  int fd = -1;
  SSL* ssl = nullptr;
  std::string name, peer, in;
  int pair = 0;
};

SSL_CTX* tls_context = nullptr;  // null: plain TCP
std::string payload;
std::vector<double> sent_at;  // per pair: when its message in flight was sent
std::vector<double> latencies;
long received = 0, bad = 0;

// The parts one after another (operator+ on a literal trips a false warning of GCC 12).
std::string joined(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) text.append(part);
  return text;
}

void send_all(Conn& c, const std::string& s) {
  std::size_t off = 0;
  while (off < s.size()) {
    if (c.ssl != nullptr) {
      const int k = SSL_write(c.ssl, s.data() + off, static_cast<int>(s.size() - off));
      if (k > 0) {
        off += static_cast<std::size_t>(k);
        continue;
      }
      const int why = SSL_get_error(c.ssl, k);
      if (why == SSL_ERROR_WANT_WRITE || why == SSL_ERROR_WANT_READ) {
        usleep(50);
        continue;
      }
      std::fprintf(stderr, "SSL_write failed\n");
      std::exit(3);
    }
    const ssize_t k = ::send(c.fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
    if (k > 0) {
      off += static_cast<std::size_t>(k);
      continue;
    }
    if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      usleep(50);
      continue;
    }
    std::perror("send");
    std::exit(3);
  }
}

void send_msg(Conn& c) {
  send_all(c, joined({"U", c.peer, " ", payload}));
  sent_at[static_cast<std::size_t>(c.pair)] = now();
}

// Reads what waits: > 0 bytes, 0 at the server's end, -1 when nothing waits now.
ssize_t read_some(Conn& c, char* buf, std::size_t size) {
  if (c.ssl != nullptr) {
    const int k = SSL_read(c.ssl, buf, static_cast<int>(size));
    if (k > 0) return k;
    const int why = SSL_get_error(c.ssl, k);
    return why == SSL_ERROR_WANT_READ || why == SSL_ERROR_WANT_WRITE ? -1 : 0;
  }
  const ssize_t k = ::recv(c.fd, buf, size, MSG_DONTWAIT);
  if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return -1;
  return k;
}

std::string read_until(Conn& c, double seconds, const char* until) {
  std::string got;
  const double end = now() + seconds;
  char buf[4096];
  while (now() < end) {
    const ssize_t k = read_some(c, buf, sizeof buf);
    if (k > 0) {
      got.append(buf, static_cast<std::size_t>(k));
      if (got.find(until) != std::string::npos) return got;
      continue;
    }
    if (k == 0) break;
    usleep(1000);
  }
  return got;
}

Conn dial(int port) {
  Conn c;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  c.fd = socket(AF_INET, SOCK_STREAM, 0);
  for (int tries = 0; connect(c.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0; ++tries) {
    if (tries > 50) {
      std::perror("connect");
      std::exit(2);
    }
    close(c.fd);
    usleep(20000);
    c.fd = socket(AF_INET, SOCK_STREAM, 0);
  }
  const int one = 1;
  setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (tls_context != nullptr) {
    c.ssl = SSL_new(tls_context);
    SSL_set_fd(c.ssl, c.fd);
    if (SSL_connect(c.ssl) != 1) {
      std::fprintf(stderr, "TLS handshake failed\n");
      std::exit(2);
    }
  }
  fcntl(c.fd, F_SETFL, O_NONBLOCK);
  return c;
}

// Handles what arrived on c; answers every message received.
void on_input(Conn& c) {
  // Relay records: a type letter, text up to the first NUL, then a run of NUL padding.
  for (;;) {
    const std::size_t z = c.in.find('\0');
    if (z == std::string::npos) return;
    std::size_t end = z;
    while (end < c.in.size() && c.in[end] == '\0') ++end;
    const char type = c.in[0];
    const std::string text = c.in.substr(1, z - 1);
    c.in.erase(0, end);
    if (type != 'D') continue;
    if (text != joined({c.peer, " ", payload})) ++bad;
    latencies.push_back(now() - sent_at[static_cast<std::size_t>(c.pair)]);
    ++received;
    send_msg(c);
  }
}

Conn log_in(int port, const std::string& name) {
  Conn c = dial(port);
  read_until(c, 20, "Please login.");
  send_all(c, joined({"H", name}));
  if (read_until(c, 20, "!").find("Welcome") == std::string::npos) {
    std::fprintf(stderr, "login failed for %s\n", name.c_str());
    std::exit(3);
  }
  return c;
}

long resident_kb(const char* pid) {
  std::ifstream status(joined({"/proc/", pid, "/status"}));
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6 && argc != 7) {
    std::fprintf(stderr, "usage: tls_pingpong plain|tls PORT PAIRS SECONDS SIZE [IDLE]\n");
    return 2;
  }
  const bool tls = std::string(argv[1]) == "tls";
  if (tls) {
    tls_context = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_min_proto_version(tls_context, TLS1_3_VERSION);
  }
  const int port = std::atoi(argv[2]);
  const int pairs = std::atoi(argv[3]);
  const double seconds = std::atof(argv[4]);
  payload.assign(static_cast<std::size_t>(std::atoi(argv[5])), 'x');
  sent_at.assign(static_cast<std::size_t>(pairs), 0);
  const int idle = argc == 7 ? std::atoi(argv[6]) : 0;
  const char* rss_pid = std::getenv("RSS_PID");
  const long rss_before = rss_pid != nullptr ? resident_kb(rss_pid) : 0;
  std::vector<Conn> idle_conns;
  const double idle_start = now();
  // Names of their own per transport, so that a run just ended holds none of them.
  const char* prefix = tls ? "ti" : "pi";
  for (int i = 0; i < idle; ++i) {
    idle_conns.push_back(log_in(port, joined({prefix, std::to_string(i)})));
  }
  if (idle > 0) {
    std::printf("%s idle=%d logged in in %.2f s", argv[1], idle, now() - idle_start);
    if (rss_pid != nullptr) {
      usleep(300000);
      std::printf(", server memory %.1f KB per idle connection",
                  static_cast<double>(resident_kb(rss_pid) - rss_before) / idle);
    }
    std::printf("\n");
  }
  std::vector<Conn> conns;
  for (int i = 0; i < 2 * pairs; ++i) {
    const int pair = i / 2;
    const std::string number = std::to_string(pair);
    const std::string name = joined({i % 2 ? "b" : "a", number});
    conns.push_back(log_in(port, name));
    conns.back().pair = pair;
    conns.back().name = name;
    conns.back().peer = joined({i % 2 ? "a" : "b", number});
  }
  usleep(200000);
  char buf[65536];
  for (Conn& c : conns) {
    while (read_some(c, buf, sizeof buf) > 0) {
    }
  }
  const int ep = epoll_create1(0);
  for (std::size_t i = 0; i < conns.size(); ++i) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u32 = static_cast<std::uint32_t>(i);
    epoll_ctl(ep, EPOLL_CTL_ADD, conns[i].fd, &ev);
  }
  const double start = now();
  for (int i = 0; i < pairs; ++i) send_msg(conns[static_cast<std::size_t>(2 * i)]);
  epoll_event evs[256];
  while (now() - start < seconds) {
    const int n = epoll_wait(ep, evs, 256, 100);
    for (int e = 0; e < n; ++e) {
      Conn& c = conns[evs[e].data.u32];
      for (;;) {
        const ssize_t k = read_some(c, buf, sizeof buf);
        if (k > 0) {
          c.in.append(buf, static_cast<std::size_t>(k));
          continue;
        }
        if (k == 0) {
          std::fprintf(stderr, "server closed %s\n", c.name.c_str());
          return 4;
        }
        break;
      }
      on_input(c);
    }
  }
  const double took = now() - start;
  std::sort(latencies.begin(), latencies.end());
  const auto pct = [](double q) {
    return latencies.empty()
               ? 0.0
               : latencies[std::min(latencies.size() - 1,
                                    static_cast<std::size_t>(q * static_cast<double>(latencies.size())))] *
                     1e3;
  };
  std::printf("%s pairs=%d size=%zu: %.0f msgs/s, p50 %.3f ms, p99 %.3f ms, bad %ld\n", argv[1],
              pairs, payload.size(), static_cast<double>(received) / took, pct(0.5), pct(0.99),
              bad);
  return bad != 0 ? 1 : 0;
}
