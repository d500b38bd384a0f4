// relay_load: drives the relayserver program with pairs of clients on loopback and prints how
// fast it relays. Each sender sends a message of 100 text bytes to its receiver and waits for
// the server's forwarding notice before the next one; each receiver checks that its messages
// arrive intact and in order.
//
//   relay_load [pairs=50] [messages per sender=2000] [server program] [server log file]
//
// The server is started as a child on the offscreen platform, listening on its own port 3210,
// with its log (standard output) going to the log file; it is stopped with SIGTERM at the end.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint16_t kPort = 3210;
constexpr std::size_t kTextBytes = 100;
constexpr auto kTimeLimit = std::chrono::seconds(120);

pid_t serverPid = -1;

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "relay_load: %s\n", what.c_str());
  if (serverPid > 0) {
    ::kill(serverPid, SIGTERM);
    ::waitpid(serverPid, nullptr, 0);
  }
  std::exit(1);
}

std::size_t paddedLength(std::size_t content) {
  return (content + 1) | 3u;
}

std::string record(char type, const std::string& body) {
  std::string bytes(1, type);
  bytes += body;
  bytes.resize(paddedLength(bytes.size()), '\0');
  return bytes;
}

// Message number `seq` of one sender: 100 visible bytes that differ from message to message.
std::string messageText(int pair, int seq) {
  char head[32];
  std::snprintf(head, sizeof head, "p%03d-m%07d:", pair, seq);
  std::string text(head);
  while (text.size() < kTextBytes) text += static_cast<char>('a' + (text.size() + seq) % 26);
  return text;
}

int connectToServer() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(kPort);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

// Blocking exchange used while setting up, before the timed part.
void expectBytes(int fd, const std::string& expected, const char* what) {
  std::string got(expected.size(), '\0');
  std::size_t have = 0;
  while (have < got.size()) {
    const ssize_t n = ::recv(fd, got.data() + have, got.size() - have, 0);
    if (n <= 0) die(std::string("connection lost while waiting for ") + what);
    have += static_cast<std::size_t>(n);
  }
  if (got != expected) die(std::string("unexpected bytes for ") + what);
}

void sendAll(int fd, const std::string& bytes) {
  if (::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size())) {
    die("send failed");
  }
}

long peakResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

// User and system CPU time the process has used, in seconds.
double cpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = all.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(all.substr(close + 2));
  std::string field;
  long ticks[2] = {0, 0};
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) ticks[0] = std::stol(field);
    if (i == 15) ticks[1] = std::stol(field);
  }
  return static_cast<double>(ticks[0] + ticks[1]) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

pid_t startServer(const std::string& program, const std::string& logFile) {
  const pid_t pid = ::fork();
  if (pid < 0) die("fork failed");
  if (pid == 0) {
    const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (log >= 0) {
      ::dup2(log, STDOUT_FILENO);
      ::close(log);
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  return pid;
}

struct Pair {
  int sender = -1;
  int receiver = -1;
  std::string senderName;
  std::string receiverName;
  std::string forwardNotice;  // the 'C' record the sender waits for
  int sent = 0;               // messages sent so far
  int delivered = 0;          // 'D' records checked by the receiver
  Clock::time_point sentAt;
  std::string senderIn;
  std::string receiverIn;
};

}  // namespace

int main(int argc, char** argv) {
  const int pairs = argc > 1 ? std::atoi(argv[1]) : 50;
  const int perSender = argc > 2 ? std::atoi(argv[2]) : 2000;
  const std::string program = argc > 3 ? argv[3] : RELAY_SERVER_PROGRAM;
  const std::string logFile = argc > 4 ? argv[4] : "/tmp/relay_load_server.log";
  if (pairs < 1 || pairs > 500 || perSender < 1) die("usage: relay_load [pairs] [messages]");
  std::signal(SIGPIPE, SIG_IGN);

  const pid_t server = startServer(program, logFile);
  serverPid = server;
  int probe = -1;
  for (int i = 0; i < 100 && probe < 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    int status = 0;
    if (::waitpid(server, &status, WNOHANG) == server) {
      serverPid = -1;
      die("the server ended at start (exit code " +
          std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + "); is port 3210 in use?");
    }
    probe = connectToServer();
  }
  if (probe < 0) die("the server did not start listening on port 3210");
  expectBytes(probe, record('K', std::string("Please login.", 14)), "'K'");

  std::vector<Pair> all(static_cast<std::size_t>(pairs));
  for (int i = 0; i < pairs; ++i) {
    Pair& pair = all[static_cast<std::size_t>(i)];
    pair.senderName = std::string(1, 's').append(std::to_string(i));
    pair.receiverName = std::string(1, 'r').append(std::to_string(i));
    pair.forwardNotice = record('C', "Forwarding data to: " + pair.receiverName);
    for (auto [fd, name] : {std::pair{&pair.sender, &pair.senderName},
                            std::pair{&pair.receiver, &pair.receiverName}}) {
      *fd = connectToServer();
      if (*fd < 0) die("connect failed");
      expectBytes(*fd, record('K', std::string("Please login.", 14)), "'K'");
      sendAll(*fd, std::string(1, 'H').append(*name));
      expectBytes(*fd, record('L', "Welcome to my world, " + *name + "!"), "'L'");
    }
  }

  const int epoll = ::epoll_create1(0);
  for (std::size_t i = 0; i < all.size(); ++i) {
    for (int fd : {all[i].sender, all[i].receiver}) {
      ::fcntl(fd, F_SETFL, O_NONBLOCK);
      epoll_event event{};
      event.events = EPOLLIN;
      event.data.u64 = (i << 1) | (fd == all[i].receiver ? 1u : 0u);
      ::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event);
    }
  }

  std::vector<double> latenciesUs;
  latenciesUs.reserve(static_cast<std::size_t>(pairs) * static_cast<std::size_t>(perSender));
  long lost = 0;
  const auto sendNext = [](Pair& pair, int index) {
    pair.sentAt = Clock::now();
    std::string command(1, 'U');
    command.append(pair.receiverName).append(1, ' ').append(messageText(index, pair.sent));
    sendAll(pair.sender, command);
    ++pair.sent;
  };

  const double cpuBefore = cpuSeconds(server);
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < pairs; ++i) sendNext(all[static_cast<std::size_t>(i)], i);
  long remaining = static_cast<long>(pairs) * perSender * 2;  // one 'C' and one 'D' each
  std::vector<epoll_event> events(256);
  char buffer[65536];
  while (remaining > 0) {
    if (Clock::now() - start > kTimeLimit) die("time limit reached: messages are missing");
    const int ready = ::epoll_wait(epoll, events.data(), static_cast<int>(events.size()), 1000);
    for (int e = 0; e < ready; ++e) {
      const std::size_t index = events[static_cast<std::size_t>(e)].data.u64 >> 1;
      const bool isReceiver = (events[static_cast<std::size_t>(e)].data.u64 & 1u) != 0;
      Pair& pair = all[index];
      const int fd = isReceiver ? pair.receiver : pair.sender;
      std::string& in = isReceiver ? pair.receiverIn : pair.senderIn;
      for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
          in.append(buffer, static_cast<std::size_t>(n));
          continue;
        }
        if (n == 0) die("the server closed a connection");
        break;
      }
      if (!isReceiver) {
        while (in.size() >= pair.forwardNotice.size()) {
          if (in.compare(0, pair.forwardNotice.size(), pair.forwardNotice) != 0) {
            die("unexpected record for sender " + pair.senderName);
          }
          in.erase(0, pair.forwardNotice.size());
          latenciesUs.push_back(
              std::chrono::duration<double, std::micro>(Clock::now() - pair.sentAt).count());
          --remaining;
          if (pair.sent < perSender) sendNext(pair, static_cast<int>(index));
        }
      } else {
        for (;;) {
          const std::string expected = record(
              'D', pair.senderName + " " + messageText(static_cast<int>(index), pair.delivered));
          if (in.size() < expected.size()) break;
          if (in.compare(0, expected.size(), expected) != 0) {
            ++lost;
            die("message " + std::to_string(pair.delivered) + " of " + pair.senderName +
                " arrived damaged or out of order");
          }
          in.erase(0, expected.size());
          ++pair.delivered;
          --remaining;
        }
      }
    }
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

  std::sort(latenciesUs.begin(), latenciesUs.end());
  const auto percentile = [&](double p) {
    return latenciesUs[std::min(
        latenciesUs.size() - 1,
        static_cast<std::size_t>(p * static_cast<double>(latenciesUs.size())))];
  };
  const long peakKiB = peakResidentKiB(server);
  const double serverCpu = cpuSeconds(server) - cpuBefore;

  ::kill(server, SIGTERM);
  int status = 0;
  ::waitpid(server, &status, 0);
  serverPid = -1;
  const int exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;

  const long messages = static_cast<long>(pairs) * perSender;
  std::printf("pairs                 %d\n", pairs);
  std::printf("messages relayed      %ld in %.3f s\n", messages, seconds);
  std::printf("messages per second   %.0f\n", static_cast<double>(messages) / seconds);
  std::printf("send-to-'C' p50       %.1f us\n", percentile(0.50));
  std::printf("send-to-'C' p99       %.1f us\n", percentile(0.99));
  std::printf("server CPU per message %.1f us (%.0f%% of the run)\n",
              serverCpu * 1e6 / static_cast<double>(messages), 100.0 * serverCpu / seconds);
  std::printf("lost or damaged       %ld\n", lost);
  std::printf("server peak resident  %.1f MiB\n", static_cast<double>(peakKiB) / 1024.0);
  std::printf("server exit code      %d\n", exitCode);
  ::close(probe);
  return exitCode == 0 ? 0 : 1;
}
