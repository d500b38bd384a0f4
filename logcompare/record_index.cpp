/*
 * Counts how many places of a log hold the same three lines as a given place in another. Build
 * files the record lines in a hash table, and MatchCount reads the count from the slot that
 * FindSlot returns. Only a pointer to the log is kept, and lookups read its lines again, so the
 * log must outlive the index.
 */
#include "record_index.h"

#include <bit>
#include <string_view>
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
  // Mixing before each addition makes the order of the lines matter.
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

}  // namespace

bool RecordIndex::Build(const LineSource& log, std::size_t count,
                        const std::function<bool()>& stopCheck) {
  log_ = &log;

  // Only record lines are indexed: a lookup is always for a record line.
  std::vector<bool> isRecord(count);
  std::size_t records = 0;
  for (std::size_t j = 0; j < count; ++j) {
    if (stopCheck()) return false;
    isRecord[j] = IsRecordLine(log.LineAt(j));
    records += isRecord[j] ? 1 : 0;
  }
  // At most half the slots fill, so probing always meets an empty one, and the power of two lets a
  // mask replace a division: 4 records ask for 10 slots and get 16.
  slots_.assign(std::bit_ceil(2 * records + 2), Slot{});

  for (std::size_t j = 0; j < count; ++j) {
    if (stopCheck()) return false;
    if (j + kPrefetchLines < count && isRecord[j + kPrefetchLines]) {
      Prefetch(log, j + kPrefetchLines);
    }
    if (!isRecord[j]) continue;
    const std::uint64_t hash = HashTriple(log, j);
    Slot& slot = slots_[FindSlot(hash, log, j)];
    // Only the first place sets the slot; equal triples later just raise the count.
    if (slot.count++ == 0) {
      slot.hash = hash;
      slot.first = j;
    }
  }
  return true;
}

std::size_t RecordIndex::FindSlot(std::uint64_t hash, const LineSource& source,
                                  std::size_t at) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t s = hash & mask;; s = (s + 1) & mask) {
    const Slot& slot = slots_[s];
    if (slot.first == kEmpty) return s;
    // Different triples can share a hash, so the lines decide.
    if (slot.hash == hash && SameTriple(*log_, slot.first, source, at)) return s;
  }
}

void RecordIndex::Prefetch(const LineSource& other, std::size_t at) const {
  if (slots_.empty()) return;
  __builtin_prefetch(&slots_[HashTriple(other, at) & (slots_.size() - 1)]);
}

std::size_t RecordIndex::MatchCount(const LineSource& other, std::size_t at) const {
  // Without slots, size() - 1 would wrap around and the mask would reach outside the table.
  if (slots_.empty()) return 0;
  return slots_[FindSlot(HashTriple(other, at), other, at)].count;
}

}  // namespace logcompare
