/*
 * Reads raw words from a descriptor straight into the tester's own input room and has them counted
 * there. Reads may split a word anywhere, so WordInput holds back up to three bytes and puts them
 * in front of the next read. runInput repeats such reads until the input ends or fails, the count
 * is reached, or a stop is asked for.
 */
#include "word_input.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

namespace randtest {
namespace {

// A pipe that holds more lets its writer run ahead for longer between our reads.
constexpr int kPipeBytes = 1 << 20;

}  // namespace

WordInput::WordInput(int fd) : fd_(fd) {
#ifdef F_SETPIPE_SZ
  ::fcntl(fd_, F_SETPIPE_SZ, kPipeBytes);  // only pipes take it; a refusal changes nothing
#endif
}

WordInput::ReadResult WordInput::readInto(Tester& tester, int waitMilliseconds,
                                          std::size_t maxWords) {
  // A negative wait skips the poll and leaves the waiting to read itself.
  if (waitMilliseconds >= 0) {
    pollfd ready{fd_, POLLIN, 0};
    const int polled = ::poll(&ready, 1, waitMilliseconds);
    if (polled == 0) return {Status::Waiting, 0};
    if (polled < 0) {
      if (errno == EINTR) return {Status::Waiting, 0};
      error_ = std::strerror(errno);
      return {Status::Failed, 0};
    }
  }
  const std::size_t roomWords = std::min(tester.inputRoomSize(), maxWords);
  // With no room, the read size below would be 0 less the held bytes and would wrap round to a
  // huge number.
  if (roomWords == 0) return {Status::Counted, 0};
  auto* bytes = reinterpret_cast<unsigned char*>(tester.inputRoom());
  std::memcpy(bytes, carry_, carried_);
  // The held bytes already fill the start of the room, so the read asks for that much less.
  const ssize_t got = ::read(fd_, bytes + carried_, roomWords * 4 - carried_);
  if (got < 0) {
    if (errno == EINTR || errno == EAGAIN) return {Status::Waiting, 0};
    error_ = std::strerror(errno);
    return {Status::Failed, 0};
  }
  // The held bytes stay in place, so that partialBytes can report them.
  if (got == 0) return {Status::Ended, 0};
  const std::size_t total = carried_ + static_cast<std::size_t>(got);
  const std::size_t words = total / 4;
  // With 3 bytes held and 6 read, 9 bytes make 2 words and leave 1 to hold.
  carried_ = static_cast<unsigned>(total % 4);
  std::memcpy(carry_, bytes + words * 4, carried_);
  // The words arrive little-endian, so a big-endian machine must swap them before they are
  // counted.
  if constexpr (std::endian::native == std::endian::big) {
    std::uint32_t* values = tester.inputRoom();
    for (std::size_t i = 0; i < words; ++i) values[i] = __builtin_bswap32(values[i]);
  }
  tester.countInput(words);
  return {Status::Counted, words};
}

std::optional<int> openWordInput(const std::string& path, std::string& error) {
  if (path == "-") return STDIN_FILENO;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  // A folder opens, but holds no words: said now, before a run counts nothing.
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    ::close(fd);
    error = path + ": " + std::strerror(EISDIR);
    return std::nullopt;
  }
  return fd;
}

InputRunEnd runInput(Tester& tester, WordInput& input, std::optional<std::uint64_t> count,
                     const volatile std::sig_atomic_t& stop) {
  std::uint64_t left = count.value_or(0);
  // A count of 0 ends at once without reading; no count at all means reading to the end.
  while (!count || left > 0) {
    // Checked before each read; an interrupted read returns as Waiting and so leads back here.
    if (stop != 0) return {true, false, 0};
    const std::size_t most =
        count ? static_cast<std::size_t>(std::min<std::uint64_t>(left, SIZE_MAX)) : SIZE_MAX;
    const WordInput::ReadResult result = input.readInto(tester, -1, most);
    if (result.status == WordInput::Status::Ended) return {false, false, input.partialBytes()};
    if (result.status == WordInput::Status::Failed) return {false, true, 0};
    if (count) left -= result.words;
  }
  return {};
}

std::string describePartialWord(unsigned bytes) {
  return "the input ended in the middle of a word: its last " + std::to_string(bytes) +
         (bytes == 1 ? " byte was" : " bytes were") + " not counted";
}

}  // namespace randtest
