#include "nonblocking_output.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <QSocketNotifier>
#include <cerrno>
#include <string>

namespace platform {

NonBlockingOutput::NonBlockingOutput(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return;  // not open: nothing is written
  if (S_ISSOCK(info.st_mode)) {
    fd_ = fd;
    way_ = Way::Socket;
  } else if (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode)) {
    // O_NONBLOCK on the shared description would reach the shell and every other process
    // writing to it (a terminal left non-blocking breaks the programs run after us).
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    fd_ = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    // Without a description of our own (the reader is gone already, or no /proc) the output
    // stays closed rather than risk blocking.
    if (fd_ >= 0) way_ = Way::OwnDescription;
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
    const ssize_t count = way_ == Way::Socket
                              ? ::send(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL)
                              : ::write(fd_, bytes.data(), bytes.size());
    if (count > 0) return {Status::Taken, static_cast<std::size_t>(count)};
    if (count < 0 && errno == EINTR) continue;
    if (count == 0 || errno == EAGAIN || errno == EWOULDBLOCK) return {Status::WouldBlock};
    return {Status::Closed};  // EPIPE, ENOSPC, EIO...: the echo is over
  }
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
