#pragma once
// A scripted standard output for the echo's tests: a reader that takes as much as the test
// allows, in pieces of a chosen size, or has gone away.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

#include "platform/text/byte_output.h"

namespace relay {

// What the reader got and may still take; owned by the test, so it outlives the writer.
struct EchoReader {
  static constexpr std::size_t UNLIMITED = std::numeric_limits<std::size_t>::max();

  std::string received;
  std::size_t room = UNLIMITED;   // bytes it takes before a write would block
  std::size_t piece = UNLIMITED;  // most bytes one write takes
  bool gone = false;
  int writes = 0;
  std::function<void()> resume;  // armed by the writer after a write that would block

  // The reader makes room for `bytes` more and the writer, if it waits, goes on.
  void take(std::size_t bytes) {
    room = bytes;
    if (auto resume_now = std::move(resume)) {
      resume = nullptr;
      resume_now();
    }
  }
};

class FakeEchoOutput final : public platform::ByteOutput {
 public:
  explicit FakeEchoOutput(EchoReader& reader) : reader_(reader) {}

  Result write_some(std::string_view bytes) override {
    ++reader_.writes;
    if (reader_.gone) return {Status::Closed};
    const std::size_t count = std::min({bytes.size(), reader_.room, reader_.piece});
    if (count == 0) return {Status::WouldBlock};
    reader_.received.append(bytes.substr(0, count));
    if (reader_.room != EchoReader::UNLIMITED) reader_.room -= count;
    return {Status::Taken, count};
  }

  void call_when_writable(std::function<void()> resume) override {
    reader_.resume = std::move(resume);
  }

 private:
  EchoReader& reader_;
};

}  // namespace relay
