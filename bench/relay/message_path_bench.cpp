// The server's own work per relayed message, without a network: the core reads one upload from
// a fake socket, logs it, queues the message for its recipient and the notice for its sender,
// and the send pass hands both to fake sockets that take everything. The log goes where the
// server sends it: into the log's own bytes and its echo (written to /dev/null). The window's
// view of the log is measured apart (relay_log_view_bench).
//
// Counters: messages per second, and the allocations per message (operator new calls), which
// must stay at 0 once every buffer has grown to its working size.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/text/nonblocking_output.h"
#include "platform/text/terminal_text.h"
#include "relay/server/server_core.h"
#include "relay/shared/echo_writer.h"
#include "relay/shared/log_buffer.h"

namespace {

std::atomic<std::uint64_t> allocations{0};

}  // namespace

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}

namespace {

// Sockets that hold one chunk each until it is received, and take every byte sent to them.
class CountingPlatform final : public relay::ServerPlatform {
 public:
  explicit CountingPlatform(int null_output)
      : echo_(std::make_unique<platform::NonBlockingOutput>(null_output),
              platform::appendTerminalText),
        reports_("bench") {}

  void arrive(relay::Socket socket, std::string_view bytes) {
    waiting_.resize(std::max<std::size_t>(waiting_.size(), static_cast<std::size_t>(socket) + 1));
    waiting_[static_cast<std::size_t>(socket)].assign(bytes);
  }

  int receive(relay::Socket socket, std::span<char> buffer) override {
    std::string& waiting = waiting_[static_cast<std::size_t>(socket)];
    if (waiting.empty()) {
      last_error_ = relay::WOULD_BLOCK_ERROR;
      return -1;
    }
    const std::size_t count = std::min(buffer.size(), waiting.size());
    waiting.copy(buffer.data(), count);
    waiting.erase(0, count);
    return static_cast<int>(count);
  }
  int send(relay::Socket, std::string_view bytes) override {
    bytes_sent += bytes.size();
    return static_cast<int>(bytes.size());
  }
  void shutdown_send(relay::Socket) override {}
  void close_socket(relay::Socket) override {}
  int last_error() const override { return last_error_; }
  void schedule_send_pass(relay::Socket) override {}
  void append_log_line(std::string_view line) override {
    log_.append(line);
    echo_.append_line(line);
  }
  relay::ReportSink& reports() override { return reports_; }

  // What the event loop does between two turns: the echo goes out.
  void flush_echo() { echo_.flush(); }

  std::uint64_t bytes_sent = 0;

 private:
  std::vector<std::string> waiting_;
  relay::LogBuffer log_;
  relay::EchoWriter echo_;
  relay::QueuedReports reports_;
  int last_error_ = 0;
};

// Pairs of logged-in clients that message each other, 100 bytes a message, as the relay load
// and the peer comparison send them.
void RelayedMessages(benchmark::State& state) {
  const int pairs = static_cast<int>(state.range(0));
  const int null_output = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  {
    CountingPlatform sockets(null_output);
    relay::ServerCore core(sockets);
    auto name = [](int client) { return std::string("user").append(std::to_string(client)); };
    for (int client = 0; client < 2 * pairs; ++client) {
      const relay::Socket socket = 100 + client;
      core.handle_accept(socket, relay::PeerAddress{});
      sockets.arrive(socket, std::string("H").append(name(client)));
      core.handle_read(*core.find_by_socket(socket));
    }
    core.run_send_pass();
    std::vector<std::string> uploads;
    for (int client = 0; client < 2 * pairs; ++client) {
      uploads.push_back(std::string("U").append(name(client ^ 1)).append(" ").append(100, 'm'));
    }
    std::vector<relay::ConnectionRecord*> senders;
    for (int client = 0; client < 2 * pairs; ++client) {
      senders.push_back(core.find_by_socket(100 + client));
    }

    int next = 0;
    std::uint64_t messages = 0;
    std::uint64_t allocations_before = 0;
    auto relay_one = [&] {
      sockets.arrive(100 + next, uploads[static_cast<std::size_t>(next)]);
      core.handle_read(*senders[static_cast<std::size_t>(next)]);
      core.run_send_pass();
      if (++next == 2 * pairs) {
        next = 0;
        sockets.flush_echo();
      }
    };
    for (int warm = 0; warm < 4 * pairs; ++warm) relay_one();  // buffers grow to their size
    allocations_before = allocations.load();
    const std::uint64_t bytes_before = sockets.bytes_sent;
    for (auto _ : state) {
      relay_one();
      ++messages;
    }
    const std::uint64_t allocated = allocations.load() - allocations_before;
    state.SetItemsProcessed(static_cast<std::int64_t>(messages));
    state.counters["allocations/msg"] =
        benchmark::Counter(static_cast<double>(allocated) / static_cast<double>(messages));
    state.counters["bytes sent/msg"] = benchmark::Counter(
        static_cast<double>(sockets.bytes_sent - bytes_before) / static_cast<double>(messages));
  }
  ::close(null_output);
}
BENCHMARK(RelayedMessages)->Arg(50)->Arg(500);

}  // namespace

BENCHMARK_MAIN();
