#pragma once
// A zoo of 32-bit generators from their published definitions, flawed and good, to measure how
// early a battery rejects each flawed one and that it never rejects a good one.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace zoo {

class Generator {
 public:
  virtual ~Generator() = default;
  // Writes the next `out.size()` values.
  virtual void fill(std::span<std::uint32_t> out) = 0;
};

struct ZooEntry {
  const char* name;
  // What it is and which of its bits it gives, in a line.
  const char* description;
  bool flawed;
  // Without a seed: the published initial state where there is one (so the first values are
  // the published ones), else the state that seed 0 gives. A seed is spread over the whole
  // state by SplitMix64, with the states the definition forbids (all zero, say) avoided.
  std::unique_ptr<Generator> (*make)(std::optional<std::uint64_t> seed);
};

std::span<const ZooEntry> zooGenerators();
// Nothing when no generator has that name.
const ZooEntry* findGenerator(std::string_view name);

}  // namespace zoo
