#include "relay/shared/echo_writer.h"

namespace relay {

std::string fell_behind_line(std::uint64_t count) {
  return "Standard output fell behind: " + std::to_string(count) + " log lines not written\n";
}

EchoWriter::EchoWriter(std::unique_ptr<platform::ByteOutput> output, Converter convert,
                       std::size_t max_pending)
    : output_(std::move(output)), convert_(convert), max_pending_(max_pending) {}

EchoWriter::~EchoWriter() {
  if (!closed_) write_out(false);
}

void EchoWriter::append_line(std::string_view entry) {
  if (closed_) return;
  if (not_written_ > 0) {
    // Behind: nothing is queued until the buffer has drained, so the count stands in the gap.
    ++not_written_;
    ++lines_dropped_;
    return;
  }
  if (entry.ends_with("\r\n")) entry.remove_suffix(2);
  const std::size_t before = queued_.size();
  convert_(queued_, entry);
  queued_.push_back('\n');
  // A line longer than the whole bound still goes out when nothing else waits.
  if (queued_.size() - written_ > max_pending_ && before > written_) {
    queued_.resize(before);
    ++not_written_;
    ++lines_dropped_;
    return;
  }
  if (!waiting_ && pending_bytes() >= WRITE_PIECE) write_out(true);
}

void EchoWriter::flush() {
  if (closed_ || waiting_) return;
  write_out(true);
}

void EchoWriter::write_out(bool wait_for_output) {
  for (;;) {
    if (written_ == queued_.size()) {
      queued_.clear();
      written_ = 0;
      if (not_written_ == 0) return;
      queued_ = fell_behind_line(not_written_);
      not_written_ = 0;
    }
    const platform::ByteOutput::Result result =
        output_->write_some(std::string_view(queued_).substr(written_));
    switch (result.status) {
      case platform::ByteOutput::Status::Taken:
        written_ += result.taken;
        break;
      case platform::ByteOutput::Status::WouldBlock:
        compact();
        if (wait_for_output) {
          waiting_ = true;
          output_->call_when_writable([this] {
            waiting_ = false;
            flush();
          });
        }
        return;
      case platform::ByteOutput::Status::Closed:
        stop();
        return;
    }
  }
}

// Moves the unwritten bytes to the front once the written ones outweigh them, so the storage
// stays within about twice the bound.
void EchoWriter::compact() {
  if (written_ > 0 && written_ >= queued_.size() - written_) {
    queued_.erase(0, written_);
    written_ = 0;
  }
}

void EchoWriter::stop() {
  closed_ = true;
  std::string().swap(queued_);
  written_ = 0;
}

}  // namespace relay
