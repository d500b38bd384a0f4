#include "nonblocking_output.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#include "app_startup.h"

namespace {

using Status = platform::ByteOutput::Status;

// Writes until the output takes no more; returns how much it took.
std::size_t fill(platform::ByteOutput& output) {
  const std::string piece(256 * 1024, 'x');
  std::size_t total = 0;
  for (;;) {
    const auto result = output.write_some(piece);
    if (result.status != Status::Taken) {
      EXPECT_EQ(result.status, Status::WouldBlock);
      return total;
    }
    total += result.taken;
  }
}

std::size_t drain(int fd) {
  char buffer[65536];
  std::size_t total = 0;
  ssize_t count;
  while ((count = ::read(fd, buffer, sizeof buffer)) > 0) total += static_cast<std::size_t>(count);
  return total;
}

bool isNonBlocking(int fd) {
  return (::fcntl(fd, F_GETFL) & O_NONBLOCK) != 0;
}

class NonBlockingOutputTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::ignoreBrokenPipes(); }
  void TearDown() override {
    for (int fd : fds) ::close(fd);
  }
  int keep(int fd) {
    fds.push_back(fd);
    return fd;
  }
  std::vector<int> fds;
};

// A pipe (or terminal) is written through a description of its own: a full pipe makes the write
// report that it would block instead of waiting, while the descriptor the process was given
// (shared with the shell) keeps its blocking mode. Once the reader drains it, the output says so.
TEST_F(NonBlockingOutputTest, AFullPipeWouldBlockAndTheSharedDescriptionIsLeftAlone) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const int reader = keep(ends[0]);
  const int writer = keep(ends[1]);
  ::fcntl(reader, F_SETFL, O_NONBLOCK);

  platform::NonBlockingOutput output(writer);
  const std::size_t taken = fill(output);
  EXPECT_GT(taken, 0u);
  EXPECT_FALSE(isNonBlocking(writer));

  bool resumed = false;
  output.call_when_writable([&] { resumed = true; });
  EXPECT_EQ(drain(reader), taken);
  for (int turn = 0; turn < 100 && !resumed; ++turn) QCoreApplication::processEvents();
  EXPECT_TRUE(resumed);
  EXPECT_EQ(output.write_some("more").status, Status::Taken);

  ::close(reader);
  fds.erase(fds.begin());
  EXPECT_EQ(output.write_some("after the reader left").status, Status::Closed);
}

TEST_F(NonBlockingOutputTest, ATerminalIsNeverSwitchedToNonBlocking) {
  const int master = keep(::posix_openpt(O_RDWR | O_NOCTTY));
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int terminal = keep(::open(::ptsname(master), O_RDWR | O_NOCTTY));
  ASSERT_GE(terminal, 0);

  platform::NonBlockingOutput output(terminal);
  EXPECT_GT(fill(output), 0u);  // nobody reads the terminal: it fills up and would block
  EXPECT_FALSE(isNonBlocking(terminal));
}

TEST_F(NonBlockingOutputTest, ASocketIsWrittenWithoutBlockingOrSignals) {
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  const int writer = keep(ends[1]);
  platform::NonBlockingOutput output(writer);
  EXPECT_GT(fill(output), 0u);
  EXPECT_FALSE(isNonBlocking(writer));
  ::close(ends[0]);
  EXPECT_EQ(output.write_some("gone").status, Status::Closed);
}

TEST_F(NonBlockingOutputTest, ARegularFileIsWrittenAsItIs) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  platform::NonBlockingOutput output(::fileno(file));
  const auto result = output.write_some("a log line\n");
  EXPECT_EQ(result.status, Status::Taken);
  EXPECT_EQ(result.taken, 11u);
  char buffer[32] = {};
  EXPECT_EQ(::pread(::fileno(file), buffer, sizeof buffer, 0), 11);
  EXPECT_STREQ(buffer, "a log line\n");
  std::fclose(file);
}

// A descriptor that cannot take bytes is refused with its reason, and nothing waits on it.
TEST_F(NonBlockingOutputTest, ADescriptorThatIsNotOpenForWritingIsRefused) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const int reader = keep(ends[0]);
  const int closedOne = ends[1];
  ::close(closedOne);
  const struct {
    int fd;
    const char* refusal;
  } cases[] = {{closedOne, "it is not open"}, {reader, "it is not open for writing"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refusal);
    platform::NonBlockingOutput output(c.fd);
    EXPECT_EQ(output.refusal(), c.refusal);
    EXPECT_EQ(output.write_some("x").status, Status::Closed);
    output.call_when_writable([] { ADD_FAILURE() << "nothing to wait for"; });
    QCoreApplication::processEvents();
  }
}

// Where the pipe cannot be opened again (here: it belongs to another user once this process has
// given up root), the shared description is written, never blocking and never switched to
// non-blocking mode. Run in a child process, which may give up its rights.
TEST_F(NonBlockingOutputTest, APipeThatCannotBeOpenedAgainIsWrittenAfterPolling) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const int reader = keep(ends[0]);
  const int writer = keep(ends[1]);
  ::fcntl(reader, F_SETFL, O_NONBLOCK);
  const pid_t child = ::fork();
  if (child == 0) {
    ::alarm(20);  // a write that blocks ends the child with SIGALRM
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(77);
    platform::NonBlockingOutput output(writer);
    if (!output.refusal().empty()) ::_exit(1);
    const std::string piece(100000, 'x');
    std::size_t taken = 0;
    for (;;) {
      const auto result = output.write_some(piece);
      if (result.status == Status::WouldBlock) break;
      if (result.status != Status::Taken || result.taken > PIPE_BUF) ::_exit(2);
      taken += result.taken;
    }
    if (taken == 0 || isNonBlocking(writer)) ::_exit(3);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot become nobody";
  EXPECT_TRUE(WIFEXITED(status)) << "the child was killed: a write blocked";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_GT(drain(reader), 0u);
}

}  // namespace
