/*
 * Takes values from the tester block by block, lays them out as bytes and hands them to the sink,
 * until the count, the sink or a failed step ends the stream.
 */
#include "value_stream.h"

#include <algorithm>
#include <span>
#include <vector>

namespace randtest {

StreamResult writeValueStream(Tester& tester, int index, std::optional<std::uint64_t> count,
                              ByteSink& sink) {
  std::vector<std::uint32_t> values(kStreamBlock);
  std::vector<std::uint8_t> bytes(4 * kStreamBlock);
  tester.startRun(index);
  std::uint64_t left = count.value_or(0);
  while (!count || left > 0) {
    const std::size_t block = count ? static_cast<std::size_t>(std::min<std::uint64_t>(
                                          left, kStreamBlock))
                                    : kStreamBlock;
    std::size_t produced = 0;
    const StepError error =
        tester.runCyclesInto(index, std::span(values.data(), block), produced);
    for (std::size_t i = 0; i < produced; ++i) {
      for (std::size_t byte = 0; byte < 4; ++byte) {
        // Shifting fixes the byte order whatever the machine's own: 0x12345678 goes out as 78 56
        // 34 12.
        bytes[4 * i + byte] = static_cast<std::uint8_t>(values[i] >> (8 * byte));
      }
    }
    // Written before `error` is looked at, so the values ahead of a failed step still go out. If
    // the sink refuses them, its result is returned instead of the step error.
    switch (sink.write(bytes.data(), 4 * produced)) {
      case ByteSink::Result::Written:
        break;
      case ByteSink::Result::ReaderGone:
        return {StreamEnd::ReaderGone};
      case ByteSink::Result::Failed:
        return {StreamEnd::WriteFailed};
    }
    if (error != StepError::None) return {StreamEnd::StepFailed, error};
    if (count) left -= produced;
  }
  return {StreamEnd::CountReached};
}

}  // namespace randtest
