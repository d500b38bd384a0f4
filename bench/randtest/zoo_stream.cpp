// zoo_stream NAME [--seed N] [--count N] | zoo_stream --list
// Writes the 32-bit values of one generator of the zoo to standard output as raw little-endian
// words, what `randtest --run -` and test batteries read, until the reader closes the pipe or
// N values are written.

#include <fcntl.h>
#include <unistd.h>
#include <bit>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "zoo_generators.h"

namespace {

constexpr std::size_t kBlockValues = 1 << 18;  // 1 MiB a write, a pipe's fill

int usage() {
  std::fputs(
      "usage: zoo_stream NAME [--seed N] [--count N]\n"
      "       zoo_stream --list\n"
      "Writes the values of generator NAME as raw 32-bit little-endian words to standard\n"
      "output until the reader closes it or N values are written. Without --seed a generator\n"
      "starts from its published initial state where it has one. N: decimal, or hexadecimal\n"
      "after 0x.\n",
      stderr);
  return 2;
}

std::optional<std::uint64_t> number(std::string_view text) {
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
    base = 16;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return {};
  return value;
}

void list() {
  for (const zoo::ZooEntry& entry : zoo::zooGenerators()) {
    std::printf("%-24s %-6s %s\n", entry.name, entry.flawed ? "flawed" : "good",
                entry.description);
  }
}

// Writes all of `bytes`; false once the reader is gone or the write fails.
bool writeAll(const unsigned char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(STDOUT_FILENO, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno != EPIPE) std::fprintf(stderr, "zoo_stream: %s\n", std::strerror(errno));
      return false;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::string_view> name;
  std::optional<std::uint64_t> seed, count;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--list") {
      list();
      return 0;
    }
    if (arg == "--seed" || arg == "--count") {
      if (i + 1 == argc) return usage();
      const auto value = number(argv[++i]);
      if (!value) return usage();
      (arg == "--seed" ? seed : count) = value;
    } else if (!arg.starts_with("-") && !name) {
      name = arg;
    } else {
      return usage();
    }
  }
  if (!name) return usage();
  const zoo::ZooEntry* entry = zoo::findGenerator(*name);
  if (entry == nullptr) {
    std::fprintf(stderr, "zoo_stream: no generator named '%.*s' (see --list)\n",
                 static_cast<int>(name->size()), name->data());
    return 2;
  }
  if (::isatty(STDOUT_FILENO)) {
    std::fputs("zoo_stream: standard output is a terminal; pipe it into a reader\n", stderr);
    return 2;
  }
  std::signal(SIGPIPE, SIG_IGN);  // a closed pipe ends the stream through EPIPE, quietly
#ifdef F_SETPIPE_SZ
  // Fewer, larger writes: a pipe of 64 KiB makes the system calls cost more than the values.
  ::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, static_cast<int>(kBlockValues * 4));
#endif

  const auto generator = entry->make(seed);
  std::vector<std::uint32_t> block(kBlockValues);
  std::uint64_t left = count.value_or(UINT64_MAX);
  while (left > 0) {
    const std::size_t values = left < kBlockValues ? static_cast<std::size_t>(left) : kBlockValues;
    generator->fill(std::span(block).first(values));
    if constexpr (std::endian::native == std::endian::big) {
      for (std::uint32_t& v : block) v = __builtin_bswap32(v);
    }
    if (!writeAll(reinterpret_cast<const unsigned char*>(block.data()), values * 4)) break;
    if (count) left -= values;
  }
  return 0;
}
