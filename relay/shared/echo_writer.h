#pragma once
// The echo of the relay log on standard output. Lines wait in a bounded buffer and go out in
// large pieces whenever the output can take them; the writer never waits for the reader. When
// the reader falls so far behind that the buffer is full, whole lines are dropped and counted
// until the buffer has drained, and then one line tells how many were not written. An output
// that fails for good (a closed pipe) ends the echo and nothing else.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/text/byte_output.h"

namespace relay {

class EchoWriter {
 public:
  static constexpr std::size_t DEFAULT_MAX_PENDING = 1024u * 1024u;
  // Queued bytes are written as soon as they reach this much, not only when flushed.
  static constexpr std::size_t WRITE_PIECE = 64u * 1024u;

  // Appends the bytes of one line as the output is to get them.
  using Converter = void (*)(std::string& out, std::string_view bytes);

  EchoWriter(std::unique_ptr<platform::ByteOutput> output, Converter convert,
             std::size_t max_pending = DEFAULT_MAX_PENDING);
  // Writes what the output takes at once; the rest is lost rather than waited for.
  ~EchoWriter();
  EchoWriter(const EchoWriter&) = delete;
  EchoWriter& operator=(const EchoWriter&) = delete;

  // Queues one log entry; its closing CR LF becomes a single '\n'.
  void append_line(std::string_view entry);

  // Writes what is queued as far as the output takes it. When it takes no more, the writing goes
  // on by itself once the output can take bytes again.
  void flush();

  bool closed() const { return closed_; }
  std::size_t pending_bytes() const { return queued_.size() - written_; }
  std::uint64_t lines_dropped() const { return lines_dropped_; }

 private:
  void write_out(bool wait_for_output);
  void compact();
  void stop();

  std::unique_ptr<platform::ByteOutput> output_;
  Converter convert_;
  std::size_t max_pending_;
  std::string queued_;        // bytes from written_ on are still to go out
  std::size_t written_ = 0;
  bool waiting_ = false;      // the output calls back once it can take bytes
  bool closed_ = false;
  std::uint64_t not_written_ = 0;    // dropped since the reader fell behind; 0 while it keeps up
  std::uint64_t lines_dropped_ = 0;  // dropped in all
};

// The line that stands in for `count` lines the reader fell too far behind to get.
std::string fell_behind_line(std::uint64_t count);

}  // namespace relay
