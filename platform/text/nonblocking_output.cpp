#include "nonblocking_output.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <string>

namespace platform {

NonBlockingOutput::NonBlockingOutput(int fd) {
  struct stat info {};
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fstat(fd, &info) != 0) {
    refusal_ = "it is not open";
    return;
  }
  if ((flags & O_ACCMODE) == O_RDONLY) {
    refusal_ = "it is not open for writing";
    return;
  }
  if (S_ISSOCK(info.st_mode)) {
    fd_ = fd;
    way_ = Way::Socket;
  } else if (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode)) {
    // O_NONBLOCK on the shared description would reach the shell and every other process
    // writing to it (a terminal left non-blocking breaks the programs run after us).
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const int own = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (own >= 0) {
      fd_ = own;
      way_ = Way::OwnDescription;
    } else {
      fd_ = fd;
      way_ = Way::Polled;
    }
  } else {
    fd_ = fd;
    way_ = Way::Direct;
  }
}

NonBlockingOutput::~NonBlockingOutput() {
  notifier_.reset();
  if (way_ == Way::OwnDescription) ::close(fd_);
}

ByteOutput::Result NonBlockingOutput::write_some(std::string_view bytes) {
  if (way_ == Way::Nowhere) return {Status::Closed};
  for (;;) {
    const ssize_t count =
        way_ == Way::Socket   ? ::send(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL)
        : way_ == Way::Polled ? write_polled(bytes)
                              : ::write(fd_, bytes.data(), bytes.size());
    if (count > 0) return {Status::Taken, static_cast<std::size_t>(count)};
    if (count < 0 && errno == EINTR) continue;
    if (count == 0 || errno == EAGAIN || errno == EWOULDBLOCK) return {Status::WouldBlock};
    return {Status::Closed};  // EPIPE, ENOSPC, EIO...: the echo is over
  }
}

// A pipe that polls writable has room for at least PIPE_BUF bytes, so a write of no more than
// that returns at once; a terminal takes as much after saying it is writable.
ssize_t NonBlockingOutput::write_polled(std::string_view bytes) {
  pollfd ready{fd_, POLLOUT, 0};
  const int polled = ::poll(&ready, 1, 0);
  if (polled < 0) return -1;
  if (polled == 0 || (ready.revents & POLLOUT) == 0) {
    if (ready.revents & (POLLERR | POLLHUP | POLLNVAL)) {
      errno = EPIPE;
      return -1;
    }
    errno = EAGAIN;
    return -1;
  }
  return ::write(fd_, bytes.data(), std::min<std::size_t>(bytes.size(), PIPE_BUF));
}

void NonBlockingOutput::call_when_writable(std::function<void()> resume) {
  if (way_ == Way::Nowhere) return;
  resume_ = std::move(resume);
  if (!notifier_) {
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Write);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
      notifier_->setEnabled(false);
      if (auto resume_now = std::move(resume_)) {
        resume_ = nullptr;
        resume_now();
      }
    });
  }
  notifier_->setEnabled(true);
}

}  // namespace platform
