#pragma once
// A generator's values as a stream of bytes for test batteries: every value that a run of the
// generator counts, as four bytes, least significant first.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "tester.h"

namespace randtest {

// Where the stream goes.
class ByteSink {
 public:
  enum class Result { Written, ReaderGone, Failed };
  virtual ~ByteSink() = default;
  // Writes all `size` bytes, or says why it could not.
  virtual Result write(const std::uint8_t* bytes, std::size_t size) = 0;
};

enum class StreamEnd { CountReached, ReaderGone, WriteFailed, StepFailed };

struct StreamResult {
  StreamEnd end = StreamEnd::CountReached;
  StepError stepError = StepError::None;  // with StepFailed
};

// Values are produced and written in blocks of this many.
inline constexpr std::size_t kStreamBlock = 16384;

// Runs generator `index` of the created `tester` exactly as a run started in the window runs
// it, and writes every value it counts until `count` values are written (without a count,
// until the sink takes no more). A failed Generator 1 step ends the stream after the values
// before it.
StreamResult writeValueStream(Tester& tester, int index, std::optional<std::uint64_t> count,
                              ByteSink& sink);

}  // namespace randtest
