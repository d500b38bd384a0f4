#pragma once
// A byte stream that is written without ever blocking the caller: each write takes what the
// other end can take now. Plain C++, so logic that writes can be tested with a scripted output.

#include <cstddef>
#include <functional>
#include <string_view>

namespace platform {

class ByteOutput {
 public:
  enum class Status {
    Taken,       // `taken` bytes (at least one) went out
    WouldBlock,  // nothing can go out now
    Closed,      // the other end is gone or the output failed for good; nothing ever will
  };
  struct Result {
    Status status;
    std::size_t taken = 0;
  };

  virtual ~ByteOutput() = default;

  // Writes a prefix of `bytes` (never empty) without waiting.
  virtual Result write_some(std::string_view bytes) = 0;

  // After a WouldBlock: calls `resume` once, from the event loop, when bytes can go out again.
  // A later call replaces a callback that has not run yet.
  virtual void call_when_writable(std::function<void()> resume) = 0;
};

}  // namespace platform
