#include "record_index.h"

#include <algorithm>
#include <array>
#include <bit>
#include <new>
#include <vector>

#include "record_matching.h"

namespace logcompare {
namespace {

std::uint64_t HashLine(std::string_view line) {
  return std::hash<std::string_view>{}(line);
}

std::uint64_t HashTriple(const LineSource& source, std::size_t at) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  std::uint64_t hash = HashLine(source.LineAt(at));
  hash = (hash ^ (hash >> 29)) * kMultiplier + HashLine(source.LineAt(at + 1));
  hash = (hash ^ (hash >> 29)) * kMultiplier + HashLine(source.LineAt(at + 2));
  return hash ^ (hash >> 32);
}

bool SameTriple(const LineSource& a, std::size_t atA, const LineSource& b, std::size_t atB) {
  for (std::size_t k = 0; k < 3; ++k) {
    if (a.LineAt(atA + k) != b.LineAt(atB + k)) return false;
  }
  return true;
}

// Whether the three lines that start at `run` (as RunFrom gave them) equal source[at..at+2].
// Each line of the run is measured by its break, so a line of `source` that held a break byte
// could never pass for two lines of the run.
bool RunHolds(const char* run, const char* end, const LineSource& source, std::size_t at) {
  for (std::size_t k = 0; k < 3; ++k) {
    const char* lineEnd = run;
    while (lineEnd != end && *lineEnd != '\r' && *lineEnd != '\n') ++lineEnd;
    if (std::string_view(run, static_cast<std::size_t>(lineEnd - run)) != source.LineAt(at + k)) {
      return false;
    }
    run = lineEnd;
    if (run != end) run += (*run == '\r' && run + 1 != end && run[1] == '\n') ? 2 : 1;
  }
  return true;
}

}  // namespace

bool RecordIndex::Build(const LineSource& log, std::size_t count,
                        const std::function<bool()>& stopCheck) {
  log_ = &log;
  textEnd_ = nullptr;

  // Only record lines are indexed: a lookup is always for a record line.
  std::vector<bool> isRecord(count);
  std::size_t records = 0;
  for (std::size_t j = 0; j < count; ++j) {
    if (stopCheck()) return false;
    isRecord[j] = IsRecordLine(log.LineAt(j));
    records += isRecord[j] ? 1 : 0;
  }
  slots_.assign(std::bit_ceil(records + records / 2 + 2), Slot{});

  // Insertions keep the order of the lines, so that a group's first place is its lowest.
  std::array<Lookup, kBatch> batch{};
  std::size_t batched = 0;
  for (std::size_t j = 0; j < count; ++j) {
    if (stopCheck()) return false;
    if (!isRecord[j]) continue;
    batch[batched++] = {j, HashTriple(log, j), 0};
    if (batched == kBatch) {
      InsertBatch(log, batch);
      batched = 0;
    }
  }
  InsertBatch(log, std::span(batch.data(), batched));
  return true;
}

void RecordIndex::InsertBatch(const LineSource& log, std::span<Lookup> batch) {
  // A slot that Locate found may be taken by an earlier insertion of the same batch; Insert
  // searches again from the start, now in cached memory.
  Locate(batch);
  for (const Lookup& record : batch) Insert(log, record.at, record.hash);
}

void RecordIndex::Insert(const LineSource& log, std::size_t j, std::uint64_t hash) {
  Slot& slot = slots_[FindSlot(hash, log, j, hash & (slots_.size() - 1))];
  if (slot.count++ > 0) return;
  // No log has lines or addresses beyond 47 bits; the check keeps a place from being cut.
  if (j > kWhereMask) throw std::bad_alloc();
  slot.first = TagOf(hash) | kLineIndexBit | j;
  const std::string_view run = log.RunFrom(j, 3);
  if (run.data() == nullptr) return;
  if (textEnd_ == nullptr) textEnd_ = run.data() + run.size();
  const auto address = reinterpret_cast<std::uintptr_t>(run.data());
  if (run.data() + run.size() == textEnd_ && address <= kWhereMask) {
    slot.first = TagOf(hash) | address;
  }
}

bool RecordIndex::Holds(const Slot& slot, const LineSource& source, std::size_t at) const {
  if (slot.first & kLineIndexBit) return SameTriple(*log_, slot.first & kWhereMask, source, at);
  return RunHolds(TextOf(slot), textEnd_, source, at);
}

std::size_t RecordIndex::FindSlot(std::uint64_t hash, const LineSource& source, std::size_t at,
                                  std::size_t from) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t s = from;; s = (s + 1) & mask) {
    const Slot& slot = slots_[s];
    if (slot.count == 0) return s;
    if (Fits(slot, hash) && Holds(slot, source, at)) return s;
  }
}

RecordIndex::Lookup RecordIndex::Start(const LineSource& other, std::size_t at) const {
  return {at, HashTriple(other, at), 0};
}

void RecordIndex::Locate(std::span<Lookup> lookups) const {
  if (slots_.empty()) return;
  // First all the slots, then all the texts: each loop's reads do not wait for one another.
  const std::size_t mask = slots_.size() - 1;
  for (Lookup& lookup : lookups) {
    std::size_t s = lookup.hash & mask;
    while (!Fits(slots_[s], lookup.hash)) s = (s + 1) & mask;
    lookup.slot = s;
  }
  unsigned char read = 0;
  for (const Lookup& lookup : lookups) {
    const Slot& slot = slots_[lookup.slot];
    if (slot.count == 0 || (slot.first & kLineIndexBit)) continue;
    const char* text = TextOf(slot);
    read |= static_cast<unsigned char>(*text);
    if (textEnd_ - text > 64) read |= static_cast<unsigned char>(text[64]);
  }
  // The bytes read are of no use here; reading them is what brings them near.
  volatile unsigned char keep = read;
  static_cast<void>(keep);
}

std::size_t RecordIndex::Finish(const LineSource& other, const Lookup& lookup) const {
  if (slots_.empty()) return 0;
  return slots_[FindSlot(lookup.hash, other, lookup.at, lookup.slot)].count;
}

}  // namespace logcompare
