/*
 * Turns tables of counts into goodness-of-fit figures and keeps one counting object for each entry
 * of the test list. The serial statistic runs psi^2 twice, the first pass building the table of
 * shorter words that the second reads. The tally makes its tests in entry order, so one index
 * finds both a test and its entry; the entries are only viewed, so their list must outlive the
 * tally.
 */
#include "sequence_tests.h"

#include <algorithm>
#include <bit>

#include "test_list.h"

namespace randtest {
namespace {

// psi^2 of the words of `length` letters in `counts`, and the counts of the words one letter
// shorter (the sums over the last letter) in `shorter`.
double psiSquared(std::span<const std::uint64_t> counts, unsigned letterBits, unsigned length,
                  std::span<const double> letterProbabilities,
                  std::vector<std::uint64_t>& shorter) {
  const unsigned letters = static_cast<unsigned>(letterProbabilities.size());
  const std::uint32_t letterMask = (1u << letterBits) - 1;
  shorter.assign(counts.size() >> letterBits, 0);
  long double total = 0;
  for (std::uint64_t count : counts) total += static_cast<long double>(count);
  long double sum = 0;
  for (std::size_t word = 0; word < counts.size(); ++word) {
    long double probability = 1;
    bool valid = true;
    for (unsigned i = 0; i < length; ++i) {
      const auto letter = static_cast<std::uint32_t>(word >> (i * letterBits)) & letterMask;
      // Five letters in 3 bits leave patterns 5 to 7 without a probability, so this check must
      // come before the lookup.
      if (letter >= letters) {
        valid = false;
        break;
      }
      probability *= letterProbabilities[letter];
    }
    if (!valid) continue;  // a word that cannot occur; its count is 0
    const long double expected = total * probability;
    const long double deviation = static_cast<long double>(counts[word]) - expected;
    sum += deviation * deviation / expected;
    // Since the words were read cyclically, these sums are exactly the cyclic counts of the
    // shorter words, with the same total.
    shorter[word >> letterBits] += counts[word];
  }
  return static_cast<double>(sum);
}

}  // namespace

double serialStatistic(std::span<const std::uint64_t> counts, unsigned letterBits, unsigned length,
                       std::span<const double> letterProbabilities) {
  std::vector<std::uint64_t> shorter;
  std::vector<std::uint64_t> unused;
  const double longer = psiSquared(counts, letterBits, length, letterProbabilities, shorter);
  // Letters 0000 give pair counts 4, 0, 0, 0 and psi^2 12, single counts 4, 0 and psi^2 4, hence
  // 8.
  return longer - psiSquared(shorter, letterBits, length - 1, letterProbabilities, unused);
}

double equalCellsStatistic(std::span<const std::uint64_t> counts) {
  long double total = 0;
  for (std::uint64_t count : counts) total += static_cast<long double>(count);
  // With nothing counted, the final division would be 0 / 0.
  if (total == 0) return 0;
  const long double expected = total / static_cast<long double>(counts.size());
  long double sum = 0;
  for (std::uint64_t count : counts) {
    const long double deviation = static_cast<long double>(count) - expected;
    sum += deviation * deviation;
  }
  return static_cast<double>(sum / expected);
}

SequenceTally::SequenceTally(std::span<const TestEntry> entries) : entries_(entries) {
  for (const TestEntry& entry : entries_) tests_.push_back(entry.make());
}

void SequenceTally::clear() {
  // The test objects stay in place, so references from test() remain valid.
  for (const auto& test : tests_) test->clear();
}

std::vector<SequenceStatistic> SequenceTally::statistics() const {
  std::vector<SequenceStatistic> result;
  for (std::size_t part = 0; part < tests_.size(); ++part) {
    result.push_back({entries_[part].key, entries_[part].name, entries_[part].minValues,
                      tests_[part]->degreesOfFreedom(), tests_[part]->statistic()});
  }
  return result;
}

}  // namespace randtest
