// The relayserver program as scripts and service managers start it: with standard output, or
// output and error, closed. It must still serve its clients. Each case runs in a network
// namespace of its own, so the fixed port never meets another server on this machine.

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/tls_context.h"

namespace {

// A namespace of this process's own with its loopback up; false where the system does not allow
// one (not root, or no namespaces in this container).
bool enterOwnNetwork() {
  static const bool entered = [] {
    if (::unshare(CLONE_NEWNET) != 0) return false;
    const int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
    ifreq request{};
    std::strcpy(request.ifr_name, "lo");
    const bool up = ::ioctl(probe, SIOCGIFFLAGS, &request) == 0 &&
                    (request.ifr_flags |= IFF_UP, ::ioctl(probe, SIOCSIFFLAGS, &request) == 0);
    ::close(probe);
    return up;
  }();
  return entered;
}

// Starts the server with `closed` descriptors closed, the options `args`, and its standard error
// and output into `error_file` and `output_file` where they are named; on `display` if one is
// named, without a display otherwise.
pid_t startServer(const std::vector<int>& closed, const std::vector<std::string>& args = {},
                  const char* error_file = nullptr, const char* output_file = nullptr,
                  const char* display = nullptr) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    for (int fd : closed) ::close(fd);
    const auto redirect = [](const char* file, int target) {
      if (file == nullptr) return;
      const int fd = ::open(file, O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(fd, target);
    };
    redirect(error_file, STDERR_FILENO);
    redirect(output_file, STDOUT_FILENO);
    if (display != nullptr) {
      ::setenv("DISPLAY", display, 1);
      ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else {
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    const char* path = KIT_BIN_DIR "/relayserver";
    std::vector<char*> argv{const_cast<char*>(path)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(path, argv.data());
    ::_exit(127);
  }
  return pid;
}

// An X server of the test's own, for the cases that need boxes that wait for a click; it says
// which display it took once it is ready. Not running where Xvfb is missing.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      const std::string fd = std::to_string(ready[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
               "800x600x24", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(ready[1]);
    pollfd said{ready[0], POLLIN, 0};
    char number[16] = {};
    if (::poll(&said, 1, 20000) > 0 && ::read(ready[0], number, sizeof number - 1) > 0) {
      char display[24];
      std::snprintf(display, sizeof display, ":%d", std::atoi(number));
      name_ = display;
    }
    ::close(ready[0]);
  }
  ~VirtualDisplay() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  const std::string& name() const { return name_; }  // empty unless it runs

 private:
  pid_t pid_ = -1;
  std::string name_;
};

void stopServer(pid_t server) {
  int status = 0;
  EXPECT_EQ(::waitpid(server, &status, WNOHANG), 0) << "the server ended by itself";
  ::kill(server, SIGTERM);
  // A server that does not end is a failure to report, not a test that waits for ever.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (::waitpid(server, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(server, SIGKILL);
      ::waitpid(server, &status, 0);
      ADD_FAILURE() << "the server did not end within 30 s of SIGTERM";
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Blocking calls on `fd` (connect, a TLS handshake, reads) give up after `seconds` instead of
// waiting for ever on a server that does not answer.
void limitWaits(int fd, int seconds) {
  const timeval limit{seconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
}

std::string fileText(const char* path) {
  std::string text;
  if (FILE* file = std::fopen(path, "r")) {
    char bytes[4096];
    while (const std::size_t count = std::fread(bytes, 1, sizeof bytes, file)) {
      text.append(bytes, count);
    }
    std::fclose(file);
  }
  return text;
}

// One client on the relay port (or `port`) of `host`, an IPv4 or IPv6 address, reading the
// records it is sent as raw bytes; over TLS when it is given a client context (the server's
// certificate is not checked here: these are the server's tests).
class Client {
 public:
  explicit Client(const char* host = "127.0.0.1", std::uint16_t port = 3210,
                  SSL_CTX* tls = nullptr) {
    connect_tcp(host, port);
    if (tls == nullptr || fd_ < 0) return;
    ssl_ = SSL_new(tls);
    SSL_set_fd(ssl_, fd_);
    if (SSL_connect(ssl_) != 1) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~Client() {
    SSL_free(ssl_);
    if (fd_ >= 0) ::close(fd_);
  }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  bool connected() const { return fd_ >= 0; }
  void send(const std::string& command) {
    const int size = static_cast<int>(command.size());
    if (ssl_ != nullptr) {
      ASSERT_EQ(SSL_write(ssl_, command.data(), size), size);
    } else {
      ASSERT_EQ(::send(fd_, command.data(), command.size(), MSG_NOSIGNAL), size);
    }
  }
  // Reads until `text` has arrived (within a few seconds); true if it did.
  bool receives(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (received_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (ssl_ == nullptr || SSL_pending(ssl_) == 0) {
        pollfd ready{fd_, POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0) continue;
      }
      char bytes[4096];
      const ssize_t count = ssl_ != nullptr ? SSL_read(ssl_, bytes, sizeof bytes)
                                            : ::recv(fd_, bytes, sizeof bytes, 0);
      if (count <= 0) return false;
      received_.append(bytes, static_cast<std::size_t>(count));
    }
    return true;
  }
  const std::string& received() const { return received_; }

 private:
  void connect_tcp(const char* host, std::uint16_t port) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    sockaddr_storage address{};
    socklen_t length = 0;
    if (auto* four = reinterpret_cast<sockaddr_in*>(&address);
        ::inet_pton(AF_INET, host, &four->sin_addr) == 1) {
      four->sin_family = AF_INET;
      four->sin_port = htons(port);
      length = sizeof *four;
    } else {
      auto* six = reinterpret_cast<sockaddr_in6*>(&address);
      six->sin6_family = AF_INET6;
      six->sin6_port = htons(port);
      ::inet_pton(AF_INET6, host, &six->sin6_addr);
      length = sizeof *six;
    }
    while (std::chrono::steady_clock::now() < deadline) {
      fd_ = ::socket(address.ss_family, SOCK_STREAM, 0);
      limitWaits(fd_, 30);
      if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0) return;
      ::close(fd_);
      fd_ = -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  int fd_ = -1;
  SSL* ssl_ = nullptr;
  std::string received_;
};

void logInAsAliceAndBob(Client& alice, Client& bob) {
  ASSERT_TRUE(alice.connected() && bob.connected());
  alice.send("Halice");
  EXPECT_TRUE(alice.receives("Welcome to my world, alice!"));
  bob.send("Hbob");
  EXPECT_TRUE(bob.receives("Welcome to my world, bob!"));
}

TEST(RelayServerProgram, ServesAPairWithItsStandardOutputsClosed) {
  if (!enterOwnNetwork()) GTEST_SKIP() << "no network namespace of our own here";
  const std::vector<std::vector<int>> cases = {{STDOUT_FILENO}, {STDOUT_FILENO, STDERR_FILENO}};
  for (const std::vector<int>& closed : cases) {
    SCOPED_TRACE("closed descriptors: " + std::to_string(closed.size()));
    const pid_t server = startServer(closed);
    {
      Client alice;
      Client bob;
      ASSERT_TRUE(alice.connected() && bob.connected());
      EXPECT_TRUE(alice.receives("Please login."));
      logInAsAliceAndBob(alice, bob);
      alice.send("Ubob hello from alice");
      EXPECT_TRUE(bob.receives("alice hello from alice"));
      EXPECT_TRUE(alice.receives("Forwarding data to: bob"));
    }
    stopServer(server);
  }
}

// The listening address as a service's admin sets it: the loopback address of either family
// serves, an address the machine does not have ends the server at the bind with exit code 2.
TEST(RelayServerProgram, ListensOnTheAddressItIsGivenOrEndsWithExitCode2) {
  if (!enterOwnNetwork()) GTEST_SKIP() << "no network namespace of our own here";
  const std::pair<const char*, const char*> served[] = {
      {"127.0.0.1", "127.0.0.1"}, {"::1", "::1"}, {"[::1]", "::1"}, {"::", "127.0.0.1"}};
  for (const auto& [listen, client_address] : served) {
    SCOPED_TRACE(listen);
    const pid_t server = startServer({}, {"--listen", listen});
    {
      Client alice(client_address);
      ASSERT_TRUE(alice.connected());
      EXPECT_TRUE(alice.receives("Please login."));
    }
    stopServer(server);
  }
  char error_file[] = "/tmp/relayserver_stderr_XXXXXX";
  ::close(::mkstemp(error_file));
  const pid_t server = startServer({}, {"--listen", "192.0.2.1"}, error_file);
  int status = 0;
  ::waitpid(server, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
  const std::string error = fileText(error_file);
  ::unlink(error_file);
  EXPECT_NE(error.find("Bind failed: 10049: WSAEADDRNOTAVAIL"), std::string::npos) << error;
  EXPECT_NE(error.find("Failed initListen"), std::string::npos) << error;
}

// The journal of a service that keeps message text out of it: sizes in place of the text, and
// the rest of the log as ever.
TEST(RelayServerProgram, EchoWithoutTextWritesMessageSizesToStandardOutput) {
  if (!enterOwnNetwork()) GTEST_SKIP() << "no network namespace of our own here";
  char output_file[] = "/tmp/relayserver_stdout_XXXXXX";
  ::close(::mkstemp(output_file));
  const pid_t server = startServer({}, {"--echo-text=no"}, nullptr, output_file);
  {
    Client alice;
    Client bob;
    logInAsAliceAndBob(alice, bob);
    bob.send("Ualice Hello alice, this is bob");
    EXPECT_TRUE(alice.receives("bob Hello alice, this is bob"));
    EXPECT_TRUE(bob.receives("Forwarding data to: alice"));
  }
  stopServer(server);
  const std::string output = fileText(output_file);
  ::unlink(output_file);
  EXPECT_NE(output.find("\nUalice [31 bytes]\n"), std::string::npos) << output;
  EXPECT_NE(output.find("Upload started: Sender: bob, Recipient: alice\n"), std::string::npos)
      << output;
  EXPECT_EQ(output.find("this is bob"), std::string::npos) << output;
}

// A certificate and key for the server's TLS port, made for the case and removed after it.
class TlsFiles {
 public:
  TlsFiles() {
    char folder[] = "/tmp/relayserver_tls_XXXXXX";
    folder_ = ::mkdtemp(folder);
    std::string why;
    made_ = platform::makeSelfSignedPair(cert(), key(), "localhost", 0, 30, &why);
    EXPECT_TRUE(made_) << why;
    client_ = SSL_CTX_new(TLS_client_method());
  }
  ~TlsFiles() {
    SSL_CTX_free(client_);
    ::unlink(cert().c_str());
    ::unlink(key().c_str());
    ::rmdir(folder_.c_str());
  }
  std::string cert() const { return folder_ + "/cert.pem"; }
  std::string key() const { return folder_ + "/key.pem"; }
  std::vector<std::string> options() const { return {"--tls-cert", cert(), "--tls-key", key()}; }
  SSL_CTX* client() const { return client_; }

 private:
  std::string folder_;
  bool made_ = false;
  SSL_CTX* client_ = nullptr;
};

// The same protocol inside TLS on its own port: the 19-byte greeting first, and a message that
// crosses from one transport to the other and back.
TEST(RelayServerProgram, ServesTlsOnItsOwnPortBesidePlainText) {
  if (!enterOwnNetwork()) GTEST_SKIP() << "no network namespace of our own here";
  const TlsFiles files;
  char error_file[] = "/tmp/relayserver_stderr_XXXXXX";
  ::close(::mkstemp(error_file));
  const pid_t server = startServer({}, files.options(), error_file);
  {
    Client alice("127.0.0.1", 3211, files.client());
    Client bob;
    ASSERT_TRUE(alice.connected() && bob.connected());
    ASSERT_TRUE(alice.receives("Please login."));
    EXPECT_EQ(alice.received(), std::string("KPlease login.\0\0\0\0\0", 19));
    logInAsAliceAndBob(alice, bob);
    alice.send("Ubob hello over TLS");
    EXPECT_TRUE(bob.receives("alice hello over TLS"));
    EXPECT_TRUE(alice.receives("Forwarding data to: bob"));
    bob.send("Ualice and back in plain text");
    EXPECT_TRUE(alice.receives("bob and back in plain text"));
  }
  stopServer(server);
  const std::string error = fileText(error_file);
  ::unlink(error_file);
  EXPECT_NE(error.find("TLS on port 3211, certificate SHA-256 fingerprint "), std::string::npos)
      << error;
}

// A bare TCP connection to `port` on the loopback address, which says nothing; -1 if refused.
int connectedToLoopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  limitWaits(fd, 30);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
  ::close(fd);
  return -1;
}

// Connections that open the TLS port and never finish their handshake (silent, or stopped in the
// middle of their first message) wait for nobody's turn: clients of both ports are served while
// they are there, and the server closes them once the limit has passed.
TEST(RelayServerProgram, StalledTlsHandshakesHoldUpNobodyAndAreClosedAfterTheLimit) {
  if (!enterOwnNetwork()) GTEST_SKIP() << "no network namespace of our own here";
  const TlsFiles files;
  std::vector<std::string> options = files.options();
  // Long enough that the clients' own handshakes below finish within it on a loaded machine.
  options.insert(options.end(), {"--tls-handshake-limit", "4"});
  char output_file[] = "/tmp/relayserver_stdout_XXXXXX";
  ::close(::mkstemp(output_file));
  const pid_t server = startServer({}, options, nullptr, output_file);
  {
    Client first("127.0.0.1", 3211, files.client());  // the server is up
    ASSERT_TRUE(first.connected());
  }
  std::vector<int> stalled;
  for (int i = 0; i < 2000; ++i) {
    const int fd = connectedToLoopback(3211);
    ASSERT_GE(fd, 0) << i;
    if (i % 2 == 1) {
      ASSERT_EQ(::send(fd, "\x16\x03\x01\x02", 4, MSG_NOSIGNAL), 4);
    }
    stalled.push_back(fd);
  }
  {
    Client alice("127.0.0.1", 3211, files.client());
    Client bob;
    logInAsAliceAndBob(alice, bob);
    bob.send("Ualice still here");
    EXPECT_TRUE(alice.receives("bob still here"));
  }
  // Every stalled connection is closed by the server: the end of its stream arrives.
  int closed = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (const int fd : stalled) {
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd ready{fd, POLLIN, 0};
      if (::poll(&ready, 1, 100) <= 0) continue;
      char byte;
      if (::recv(fd, &byte, 1, 0) <= 0) ++closed;
      break;
    }
    ::close(fd);
  }
  EXPECT_EQ(closed, 2000);
  // The log tells of them in a few lines, not one each; the last is due within a second, or
  // later on a loaded machine.
  const std::string said = "Unfinished TLS handshakes closed: ";
  std::string output;
  long told = 0;
  int lines = 0;
  const auto lastLineDue = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    output = fileText(output_file);
    told = 0;
    lines = 0;
    for (std::size_t at = output.find(said); at != std::string::npos;
         at = output.find(said, at + 1)) {
      told += std::strtol(output.c_str() + at + said.size(), nullptr, 10);
      ++lines;
    }
  } while (told < 2000 && std::chrono::steady_clock::now() < lastLineDue);
  stopServer(server);
  ::unlink(output_file);
  EXPECT_EQ(told, 2000) << output.substr(0, 2000);
  // At most a line a second while they are being closed, which a loaded machine may stretch.
  EXPECT_LE(lines, 30);
}

// Handshakes under way have a bound: past it the oldest makes room at once, long before its time
// is up, and the newer ones wait on.
TEST(RelayServerProgram, PastTheBoundOnHandshakesTheOldestIsClosedFirst) {
  if (!enterOwnNetwork()) GTEST_SKIP() << "no network namespace of our own here";
  const TlsFiles files;
  // No handshake may end by its time limit here, however slowly a loaded machine runs this.
  std::vector<std::string> options = files.options();
  options.insert(options.end(), {"--tls-handshake-limit", "300"});
  const pid_t server = startServer({}, options);
  {
    Client first("127.0.0.1", 3211, files.client());  // the server is up
    ASSERT_TRUE(first.connected());
  }
  constexpr int kBound = 4096;  // as the server keeps it
  constexpr int kOver = 8;
  std::vector<int> silent;
  for (int i = 0; i < kBound + kOver; ++i) {
    const int fd = connectedToLoopback(3211);
    ASSERT_GE(fd, 0) << i;
    silent.push_back(fd);
  }
  // The server's end of the stream reaches a socket it closed within `milliseconds`.
  const auto closed_within = [](int fd, int milliseconds) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, milliseconds) <= 0) return false;
    char byte;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
  };
  // The oldest go first; once one is not closed in time, the rest would wait as long again.
  for (int i = 0; i < kOver; ++i) {
    if (!closed_within(silent[i], 30000)) {
      ADD_FAILURE() << "the handshake " << i << " of " << silent.size()
                    << " made was not closed within 30 s of the last";
      break;
    }
  }
  for (int i = kOver; i < 2 * kOver; ++i) EXPECT_FALSE(closed_within(silent[i], 0)) << i;
  for (const int fd : silent) ::close(fd);
  stopServer(server);
}

// A certificate that cannot be used ends the server before it listens, saying why.
TEST(RelayServerProgram, UnusableCertificateEndsTheServerWithExitCode2) {
  const TlsFiles files;
  char error_file[] = "/tmp/relayserver_stderr_XXXXXX";
  ::close(::mkstemp(error_file));
  const pid_t server =
      startServer({}, {"--tls-cert", files.cert() + ".none", "--tls-key", files.key()}, error_file);
  int status = 0;
  ::waitpid(server, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
  const std::string error = fileText(error_file);
  ::unlink(error_file);
  EXPECT_NE(error.find("relayserver: TLS cannot be served: certificate " + files.cert() + ".none"),
            std::string::npos)
      << error;
}

// With a display, the failure to listen waits in a box for a click; SIGTERM ends the box, and
// the one after it, and the program with the failure's exit code.
TEST(RelayServerProgram, ATerminationSignalEndsTheBoxesOfAFailedStart) {
  const VirtualDisplay display;
  if (display.name().empty()) GTEST_SKIP() << "no Xvfb here";
  char error_file[] = "/tmp/relayserver_stderr_XXXXXX";
  ::close(::mkstemp(error_file));
  const pid_t server =
      startServer({}, {"--listen", "192.0.2.1"}, error_file, nullptr, display.name().c_str());
  // Whether the box is up yet or not, the signal must end the program the same way.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ::kill(server, SIGTERM);
  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 200 && ended == 0; ++i) {
    ended = ::waitpid(server, &status, WNOHANG);
    if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (ended == 0) {
    ::kill(server, SIGKILL);
    ::waitpid(server, &status, 0);
    ADD_FAILURE() << "still running 10 s after SIGTERM";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
  const std::string error = fileText(error_file);
  ::unlink(error_file);
  EXPECT_NE(error.find("Bind failed: 10049: WSAEADDRNOTAVAIL"), std::string::npos) << error;
  EXPECT_NE(error.find("Failed initListen"), std::string::npos) << error;
}

}  // namespace
