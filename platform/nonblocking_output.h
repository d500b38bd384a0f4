#pragma once
// Standard output (or any descriptor) written without ever blocking the event loop, and without
// switching the descriptor the process shares with its shell to non-blocking mode: a pipe, FIFO
// or terminal is opened again as a description of our own; a socket is written with per-call
// flags; a regular file is written as it is, since it never makes a writer wait for a reader.

#include <unistd.h>

#include <functional>
#include <memory>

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

 private:
  enum class Way { OwnDescription, Socket, Direct, Nowhere };

  int fd_ = -1;
  Way way_ = Way::Nowhere;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::function<void()> resume_;
};

}  // namespace platform
