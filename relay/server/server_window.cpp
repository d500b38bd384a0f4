/*
 * Builds the window and ties the network layer to it: log lines go to the log view, error reports
 * to message boxes. A posted report only queues show_pending_reports, so its box opens after the
 * current event has returned, while a failure to listen shows its boxes directly. The log view and
 * on_posted are set before the network is made, because its callbacks rely on them. Closing shuts
 * the network down but leaves the object alive.
 */
#include "relay/server/server_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenuBar>

#include "platform/desktop/message_box.h"
#include "platform/text/single_byte_codec.h"
#include "platform/desktop/window_frame.h"

namespace relay {

ServerWindow::ServerWindow(std::uint16_t port, const platform::SocketAddress& address) {
  setWindowTitle(platform::decodeSingleByte(SERVER_TITLE));
  resize(platform::insideOfWholeWindow(400, 500));

  log_view_ = new LogView(this);
  log_view_->setAccessibleName(QStringLiteral("Log"));
  setCentralWidget(log_view_);

  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  save_as_ = file->addAction(QStringLiteral("&Save As"), this, &ServerWindow::save_log_as);
  file->addSeparator();
  exit_ = file->addAction(QStringLiteral("E&xit"), this, &QWidget::close);

  reports_.on_posted = [this] {
    // Several reports posted within one event share a single queued call.
    if (reports_queued_) return;
    reports_queued_ = true;
    QMetaObject::invokeMethod(this, &ServerWindow::show_pending_reports, Qt::QueuedConnection);
  };
  network_ = std::make_unique<ServerNetwork>(
      tls_,
      [this](std::string_view line, std::string_view echo_line) {
        log_view_->append_rewritten_line(line, echo_line);
      },
      reports_);

  if (network_->start_listening(port, address)) {
    log_view_->setFocus();
  } else {
    show_pending_reports();  // nothing else is running yet: the user sees why at once
  }
}

bool ServerWindow::start_tls(std::uint16_t port, const platform::SocketAddress& address,
                             const platform::TlsServerContext& context) {
  if (network_->start_tls_listening(port, address, context, tls_)) return true;
  show_pending_reports();
  return false;
}

ServerWindow::~ServerWindow() {
  // The network's callbacks use the log view and the report queue, so it goes while both still
  // exist.
  network_.reset();
}

void ServerWindow::closeEvent(QCloseEvent* event) {
  network_->shut_down();
  event->accept();
}

void ServerWindow::save_log_as() {
  log_view_->save_log_as(this);
  log_view_->setFocus();
}

// One box at a time: a box waits for its click in a loop of its own, where further failures
// add to the queue instead of opening boxes inside boxes without end.
void ServerWindow::show_pending_reports() {
  // Lowered before the early return, so a report posted while a box is open can queue another
  // call; that call leaves its box to the loop already running.
  reports_queued_ = false;
  if (showing_reports_) return;
  showing_reports_ = true;
  while (reports_.has_pending()) {
    for (const WarningBox& box : reports_.take_pending()) {
      platform::showMessage(this, platform::MessageKind::Warning, box.caption, box.text);
    }
  }
  showing_reports_ = false;
  if (const std::uint64_t dropped = reports_.take_dropped_count(); dropped > 0) {
    std::string line = "Too many error reports at once - not shown: " + std::to_string(dropped);
    log_view_->append_log_line(line);
  }
}

}  // namespace relay
