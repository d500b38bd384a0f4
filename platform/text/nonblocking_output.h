#pragma once
// Standard output (or any descriptor) written without ever blocking the event loop, and without
// switching the descriptor the process shares with its shell to non-blocking mode: a pipe, FIFO
// or terminal is opened again as a description of our own; a socket is written with per-call
// flags; a regular file is written as it is, since it never makes a writer wait for a reader.
// Where a pipe or terminal cannot be opened again (another user's terminal, a FIFO we may not
// open for writing), the shared description is written only when poll says it takes bytes, and
// no more than a pipe takes at once after saying so. A descriptor that is not open for writing
// is refused: nothing is written to it.

#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

#include "byte_output.h"

class QSocketNotifier;

namespace platform {

class NonBlockingOutput final : public ByteOutput {
 public:
  explicit NonBlockingOutput(int fd = STDOUT_FILENO);
  ~NonBlockingOutput() override;
  NonBlockingOutput(const NonBlockingOutput&) = delete;
  NonBlockingOutput& operator=(const NonBlockingOutput&) = delete;

  Result write_some(std::string_view bytes) override;
  void call_when_writable(std::function<void()> resume) override;

  // Why nothing is ever written, or empty when the output works.
  const std::string& refusal() const { return refusal_; }

 private:
  enum class Way { OwnDescription, Socket, Direct, Polled, Nowhere };

  ssize_t write_polled(std::string_view bytes);

  int fd_ = -1;
  Way way_ = Way::Nowhere;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::function<void()> resume_;
  std::string refusal_;
};

}  // namespace platform
