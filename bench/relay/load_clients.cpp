/*
 * Builds the byte-exact records a client expects, moves bytes over loopback sockets under a
 * deadline, and runs the server as a child process. The socket helpers report trouble through
 * fail(), so callers handle results only for outcomes they can act on, such as a refused
 * connection or a closed peer. ServerProcess uses the same client helpers to find out when its
 * child is ready. Its pid_ decides what may still be signalled or reaped, and -1 means there is no
 * child.
 */
#include "load_clients.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace relay_bench {

void fail(const std::string& what) {
  throw LoadFailure(what);
}

std::string serverRecord(char type, std::string_view body) {
  std::string bytes(1, type);
  bytes += body;
  // The padded length always exceeds the content, so one to four NULs follow it. A content of 15
  // bytes gives 16 | 3 = 19, and one of 18 also gives 19.
  bytes.resize((bytes.size() + 1) | 3u, '\0');
  return bytes;
}

std::string greetingRecord() {
  // The explicit length 14 takes in the literal's own NUL after 13 visible characters, so the
  // content is 15 bytes with the type letter and the record 19.
  return serverRecord('K', std::string_view("Please login.", 14));
}

std::string forwardNotice(std::string_view recipient) {
  return serverRecord('C', std::string("Forwarding data to: ").append(recipient));
}

std::string messageRecord(std::string_view sender, std::string_view text) {
  return serverRecord('D', std::string(sender).append(1, ' ').append(text));
}

// The head names stream and number, and the filler letters shift with seq, so a swapped or
// mixed-up message fails a plain comparison. Stream 3, seq 5 starts "s0003-m00000005:", 16
// characters, and goes on with 'v', since (16 + 5) % 26 = 21.
std::string messageText(long stream, long seq, std::size_t bytes) {
  char head[40];
  std::snprintf(head, sizeof head, "s%04ld-m%08ld:", stream, seq);
  std::string text(head);
  while (text.size() < bytes) {
    text += static_cast<char>('a' + (text.size() + static_cast<std::size_t>(seq)) % 26);
  }
  // Cuts the head when fewer bytes are asked for than it holds; otherwise the size already fits.
  text.resize(bytes);
  return text;
}

namespace {

sockaddr_in serverAddress() {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(SERVER_PORT);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

void setNoDelay(int socket) {
  const int one = 1;
  ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// Waits for `events` on `socket` until `deadline`; false on time-out.
bool waitFor(int socket, short events, Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() < 0) return false;
    pollfd entry{socket, events, 0};
    // Adding 1 rounds the truncated time up. With 0.4 ms left the count is 0, and a poll of 0 ms
    // would spin until the deadline.
    const int ready = ::poll(&entry, 1, static_cast<int>(left.count()) + 1);
    // An error or a hang-up also counts as ready; the caller's next recv or send tells which it
    // was.
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) fail("poll failed");
  }
}

}  // namespace

// A refused connection is an ordinary result here, because ServerProcess calls this repeatedly
// while its child starts.
int connectToServer() {
  const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in address = serverAddress();
  if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(socket);
    return -1;
  }
  setNoDelay(socket);
  return socket;
}

int startConnect() {
  const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  if (socket < 0) fail("socket failed (descriptor limit?)");
  setNoDelay(socket);
  const sockaddr_in address = serverAddress();
  // EINPROGRESS is the normal answer of a non-blocking connect: the handshake goes on, and the
  // socket turns writable once it is decided.
  if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
      errno != EINPROGRESS) {
    ::close(socket);
    fail("connect failed at once");
  }
  return socket;
}

void expectBytes(int socket, std::string_view expected, const std::string& what,
                 std::chrono::milliseconds limit) {
  const Clock::time_point deadline = Clock::now() + limit;
  std::string got(expected.size(), '\0');
  std::size_t have = 0;
  while (have < got.size()) {
    if (!waitFor(socket, POLLIN, deadline)) fail("no answer in time: " + what);
    // Asks only for the bytes still lacking, so a record that follows stays in the socket for the
    // next read. MSG_DONTWAIT leaves all waiting to waitFor, which keeps the deadline even on a
    // blocking socket.
    const ssize_t n = ::recv(socket, got.data() + have, got.size() - have, MSG_DONTWAIT);
    if (n == 0) fail("connection closed while waiting for " + what);
    if (n < 0 && errno != EAGAIN && errno != EINTR) fail("receive failed: " + what);
    if (n > 0) have += static_cast<std::size_t>(n);
  }
  if (got != expected) fail("unexpected bytes for " + what);
}

void sendAll(int socket, std::string_view bytes, std::chrono::milliseconds limit) {
  const Clock::time_point deadline = Clock::now() + limit;
  while (!bytes.empty()) {
    // Sends first and polls only when the socket takes nothing. MSG_NOSIGNAL turns a closed peer
    // into an error return, where SIGPIPE would end the whole program.
    const ssize_t n = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      fail("send failed");
    } else if (!waitFor(socket, POLLOUT, deadline)) {
      fail("the server took no bytes in time");
    }
  }
}

// Takes each answer in full before the next step, so the socket is handed over with the greeting
// and the welcome already consumed and later checks start at a record boundary.
int loggedInClient(const std::string& name) {
  const int socket = connectToServer();
  if (socket < 0) fail("connect failed");
  expectBytes(socket, greetingRecord(), "the greeting of " + name);
  sendAll(socket, "H" + name);
  expectBytes(socket, serverRecord('L', "Welcome to my world, " + name + "!"),
              "the welcome of " + name);
  return socket;
}

bool readableWithin(int socket, std::chrono::milliseconds limit) {
  return waitFor(socket, POLLIN, Clock::now() + limit);
}

// Reads until the socket is empty. Bytes that came before a close are still appended when the
// result is false, and a reset counts as a close.
bool receiveWaiting(int socket, std::string& into) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::recv(socket, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      into.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0 || errno == ECONNRESET) return false;
    if (errno == EINTR) continue;
    if (errno == EAGAIN) return true;
    fail("receive failed");
  }
}

ServerProcess::ServerProcess(const std::string& program, int stdoutFd) {
  pid_ = ::fork();
  if (pid_ < 0) fail("fork failed");
  if (pid_ == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the benchmark
    ::dup2(stdoutFd, STDOUT_FILENO);
    ::dup2(stdoutFd, STDERR_FILENO);  // its error reports, too
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl fails. _Exit skips the exit handlers and stdio buffers copied from
    // the parent, and the 127 shows up as the exit code in the parent's message.
    std::_Exit(127);
  }
  // Up to 200 tries 50 ms apart give the server about 10 s. Each try first looks for an ended
  // child, so a failed start is reported at once with its exit code.
  for (int tries = 0; tries < 200; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // The child has been reaped, so its number must not be signalled or waited for again.
      pid_ = -1;
      fail("the server ended at start (exit code " +
           std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
           "); is port 3210 in use?");
    }
    const int probe = connectToServer();
    if (probe < 0) continue;
    // The kernel can complete a connection before the program attends to it; only the greeting
    // shows that the server is handling clients.
    expectBytes(probe, greetingRecord(), "the first greeting");
    ::close(probe);
    return;
  }
  fail("the server did not start listening on port 3210");
}

ServerProcess::~ServerProcess() {
  // Skipped after stop(), which sets pid_ to -1. The wait after SIGKILL reaps the child, so no
  // zombie stays behind.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

// Finds the line that starts with the name and a colon, and reads the number after it; strtol
// skips the blanks and stops at the unit. The result is -1 when the file or the line is missing.
long ServerProcess::statusField(const char* name) const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  const std::string prefix = std::string(name) + ":";
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(prefix, 0) == 0) return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
  }
  return -1;
}

long ServerProcess::residentKiB() const {
  return statusField("VmRSS");
}

long ServerProcess::peakResidentKiB() const {
  return statusField("VmHWM");
}

double ServerProcess::cpuSeconds() const {
  std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
  const std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The second field is the program name in parentheses and may itself hold blanks or parentheses,
  // so counting starts after the last ')'. Skipping ") " makes the next field number 3.
  const std::size_t close = all.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(all.substr(close + 2));
  std::string field;
  long ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14 || i == 15) ticks += std::stol(field);  // utime, stime
  }
  // Ticks become seconds: 150 user and 50 system ticks at 100 a second give 2.0.
  return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

int ServerProcess::stop() {
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  int status = 0;
  bool ended = false;
  // Polls 100 times with 50 ms pauses, which makes the 5 s of grace.
  for (int i = 0; i < 100 && !ended; ++i) {
    ended = ::waitpid(pid_, &status, WNOHANG) == pid_;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!ended) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
  }
  // Keeps the destructor, or a second stop(), from signalling a number the system may have given
  // to another process.
  pid_ = -1;
  return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int openLogFile(const std::string& path) {
  // O_CLOEXEC closes this descriptor at exec, while the copies that dup2 makes for standard output
  // and error stay open in the server. An earlier log at the path is emptied.
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (file < 0) fail("cannot open the log file " + path);
  return file;
}

// Takes the samples by value because it sorts them. An empty set gives a count of 0 and zero
// timings.
Spread spreadOf(std::vector<double> samples) {
  Spread spread;
  spread.count = samples.size();
  if (samples.empty()) return spread;
  std::sort(samples.begin(), samples.end());
  const auto at = [&](double share) {
    // Picks an existing sample without interpolating: for 10 samples the 0.99 share gives 9.9, cut
    // to index 9, the largest. The min keeps the index inside the vector.
    return samples[std::min(samples.size() - 1,
                            static_cast<std::size_t>(share * static_cast<double>(samples.size())))];
  };
  spread.p50 = at(0.50);
  spread.p99 = at(0.99);
  spread.max = samples.back();
  return spread;
}

}  // namespace relay_bench
