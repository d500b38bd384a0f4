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

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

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

// Starts the server with `closed` descriptors closed, its standard error into `error_file` if
// one is named, and `listen` as its listening address if one is named; on `display` if one is
// named, without a display otherwise.
pid_t startServer(const std::vector<int>& closed, const char* listen = nullptr,
                  const char* error_file = nullptr, const char* display = nullptr) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    for (int fd : closed) ::close(fd);
    if (error_file != nullptr) {
      const int fd = ::open(error_file, O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(fd, STDERR_FILENO);
    }
    if (display != nullptr) {
      ::setenv("DISPLAY", display, 1);
      ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else {
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    const char* path = KIT_BIN_DIR "/relayserver";
    if (listen != nullptr) {
      ::execl(path, path, "--listen", listen, static_cast<char*>(nullptr));
    } else {
      ::execl(path, path, static_cast<char*>(nullptr));
    }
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

std::string readAll(const char* path) {
  std::string text;
  if (FILE* file = std::fopen(path, "r")) {
    char bytes[4096];
    text.append(bytes, std::fread(bytes, 1, sizeof bytes, file));
    std::fclose(file);
  }
  return text;
}

// One client on the relay port, reading the records it is sent as raw bytes.
class Client {
 public:
  Client() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(3210);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    while (std::chrono::steady_clock::now() < deadline) {
      fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
      if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return;
      ::close(fd_);
      fd_ = -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ~Client() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool connected() const { return fd_ >= 0; }
  void send(const std::string& command) {
    ASSERT_EQ(::send(fd_, command.data(), command.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(command.size()));
  }
  // Reads until `text` has arrived (within a few seconds); true if it did.
  bool receives(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (received_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd ready{fd_, POLLIN, 0};
      if (::poll(&ready, 1, 100) <= 0) continue;
      char bytes[4096];
      const ssize_t count = ::recv(fd_, bytes, sizeof bytes, 0);
      if (count <= 0) return false;
      received_.append(bytes, static_cast<std::size_t>(count));
    }
    return true;
  }

 private:
  int fd_ = -1;
  std::string received_;
};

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
      alice.send("Halice");
      EXPECT_TRUE(alice.receives("Welcome to my world, alice!"));
      bob.send("Hbob");
      EXPECT_TRUE(bob.receives("Welcome to my world, bob!"));
      alice.send("Ubob hello from alice");
      EXPECT_TRUE(bob.receives("alice hello from alice"));
      EXPECT_TRUE(alice.receives("Forwarding data to: bob"));
    }
    int status = 0;
    EXPECT_EQ(::waitpid(server, &status, WNOHANG), 0) << "the server ended by itself";
    ::kill(server, SIGTERM);
    ::waitpid(server, &status, 0);
  }
}

// The listening address as a service's admin sets it: the loopback address serves, an address
// the machine does not have ends the server at the bind with exit code 2.
TEST(RelayServerProgram, ListensOnTheAddressItIsGivenOrEndsWithExitCode2) {
  if (!enterOwnNetwork()) GTEST_SKIP() << "no network namespace of our own here";
  {
    const pid_t server = startServer({}, "127.0.0.1");
    {
      Client alice;
      ASSERT_TRUE(alice.connected());
      EXPECT_TRUE(alice.receives("Please login."));
    }
    int status = 0;
    EXPECT_EQ(::waitpid(server, &status, WNOHANG), 0) << "the server ended by itself";
    ::kill(server, SIGTERM);
    ::waitpid(server, &status, 0);
  }
  char error_file[] = "/tmp/relayserver_stderr_XXXXXX";
  ::close(::mkstemp(error_file));
  const pid_t server = startServer({}, "192.0.2.1", error_file);
  int status = 0;
  ::waitpid(server, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
  std::string error;
  if (FILE* file = std::fopen(error_file, "r")) {
    char bytes[4096];
    error.append(bytes, std::fread(bytes, 1, sizeof bytes, file));
    std::fclose(file);
  }
  ::unlink(error_file);
  EXPECT_NE(error.find("Bind failed: 10049: WSAEADDRNOTAVAIL"), std::string::npos) << error;
  EXPECT_NE(error.find("Failed initListen"), std::string::npos) << error;
}

// With a display, the failure to listen waits in a box for a click; SIGTERM ends the box, and
// the one after it, and the program with the failure's exit code.
TEST(RelayServerProgram, ATerminationSignalEndsTheBoxesOfAFailedStart) {
  const VirtualDisplay display;
  if (display.name().empty()) GTEST_SKIP() << "no Xvfb here";
  char error_file[] = "/tmp/relayserver_stderr_XXXXXX";
  ::close(::mkstemp(error_file));
  const pid_t server = startServer({}, "192.0.2.1", error_file, display.name().c_str());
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
  const std::string error = readAll(error_file);
  ::unlink(error_file);
  EXPECT_NE(error.find("Bind failed: 10049: WSAEADDRNOTAVAIL"), std::string::npos) << error;
  EXPECT_NE(error.find("Failed initListen"), std::string::npos) << error;
}

}  // namespace
