#pragma once
// Values from outside the generators: raw 32-bit little-endian words read from a file or a pipe
// (what `--stream` writes), counted and tested as a run counts the values of a generator.

#include <csignal>
#include <cstdint>
#include <optional>
#include <string>

#include "tester.h"

namespace randtest {

class WordInput {
 public:
  // Reads `fd`, which it does not close.
  explicit WordInput(int fd);

  enum class Status { Counted, Waiting, Ended, Failed };
  struct ReadResult {
    Status status = Status::Counted;
    std::size_t words = 0;  // counted by this call
  };
  // Reads what the input holds, waiting at most `waitMilliseconds` for it to hold something
  // (-1: until it does), and counts every whole word in `tester`, at most `maxWords` of them.
  // Bytes of a word that is not yet whole are kept for the next call.
  ReadResult readInto(Tester& tester, int waitMilliseconds, std::size_t maxWords);

  // The bytes of an unfinished word held back; at the end of the input, those it ended with.
  unsigned partialBytes() const { return carried_; }
  // The reason the input could not be read, after Status::Failed.
  const std::string& error() const { return error_; }

 private:
  int fd_;
  unsigned char carry_[4] = {};
  unsigned carried_ = 0;
  std::string error_;
};

// Opens `path` for WordInput, "-" being standard input; nothing and the reason in `error` when
// it cannot be opened. The caller closes what it gets (standard input excepted).
std::optional<int> openWordInput(const std::string& path, std::string& error);

struct InputRunEnd {
  bool stopped = false;     // `stop` was set before the input ended or the count was reached
  bool failed = false;      // the input could not be read; the reason is in the input's error
  unsigned partialBytes = 0;  // the bytes of an unfinished word the input ended with
};

// Counts the words of `input` in `tester` until the input ends, `count` words are counted, or
// `stop` is set.
InputRunEnd runInput(Tester& tester, WordInput& input, std::optional<std::uint64_t> count,
                     const volatile std::sig_atomic_t& stop);

// The line that reports the bytes of an unfinished word at the end of the input.
std::string describePartialWord(unsigned bytes);

}  // namespace randtest
