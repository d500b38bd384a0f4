#pragma once
// What the relay load programs share: the server they drive as a child process, blocking and
// non-blocking client sockets on loopback, the records the server sends, and the summary of a
// set of timings. Faults (a lost or damaged record, a closed connection, a time limit) are thrown
// as LoadFailure; the server child is ended with the object that started it.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace relay_bench {

using Clock = std::chrono::steady_clock;
constexpr std::uint16_t SERVER_PORT = 3210;
constexpr std::size_t MESSAGE_TEXT_BYTES = 100;

struct LoadFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};
[[noreturn]] void fail(const std::string& what);

// One server record with its padding: the type letter, the body, then NULs up to the padded
// length (the content length plus one with its two lowest bits set).
std::string serverRecord(char type, std::string_view body);
std::string greetingRecord();                           // 'K' "Please login." and its NUL
std::string forwardNotice(std::string_view recipient);  // 'C' "Forwarding data to: NAME"
std::string messageRecord(std::string_view sender, std::string_view text);  // first 'D'

// Message `seq` of stream `stream`: `bytes` visible bytes that differ from message to message.
std::string messageText(long stream, long seq, std::size_t bytes = MESSAGE_TEXT_BYTES);

// A connected client socket with TCP_NODELAY (blocking), or -1 when nobody listens.
int connectToServer();
// A non-blocking socket whose connection is under way (or made); throws when it cannot start.
int startConnect();
// Reads exactly the bytes expected, within `limit`; throws on other bytes, close or time-out.
void expectBytes(int socket, std::string_view expected, const std::string& what,
                 std::chrono::milliseconds limit = std::chrono::seconds(10));
// Sends all bytes, waiting for room on a non-blocking socket, within `limit`.
void sendAll(int socket, std::string_view bytes,
             std::chrono::milliseconds limit = std::chrono::seconds(10));
// Connects, takes the greeting, logs in as `name` and takes the welcome; a blocking socket.
int loggedInClient(const std::string& name);
// Whether `socket` has bytes to read or has been closed by the peer, waiting at most `limit`.
bool readableWithin(int socket, std::chrono::milliseconds limit);
// Everything waiting on a non-blocking socket appended to `into`; false when the peer closed.
bool receiveWaiting(int socket, std::string& into);

// The relayserver program as a child on the offscreen platform, its standard output and error on
// `stdoutFd` (a log file or a pipe). The constructor returns once the server greets a client.
class ServerProcess {
 public:
  ServerProcess(const std::string& program, int stdoutFd);
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  pid_t pid() const { return pid_; }
  long residentKiB() const;      // now
  long peakResidentKiB() const;  // the most it has held so far
  double cpuSeconds() const;     // user and system time so far
  // SIGTERM, then SIGKILL when it has not ended within 5 s; the exit code, or -1 when it did not
  // end by itself.
  int stop();

 private:
  long statusField(const char* name) const;
  pid_t pid_ = -1;
};

// A new log file for the server's standard output; the descriptor to hand to ServerProcess.
int openLogFile(const std::string& path);

struct Spread {
  std::size_t count = 0;
  double p50 = 0, p99 = 0, max = 0;  // in the samples' unit
};
Spread spreadOf(std::vector<double> samples);

}  // namespace relay_bench
