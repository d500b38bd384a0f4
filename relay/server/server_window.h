#pragma once
// The relay server's main window: the log view filling it, the File menu with Save As and Exit,
// and the network layer it runs. Boxes raised inside a socket event are shown after the event.

#include <QMainWindow>
#include <cstdint>
#include <memory>

#include "platform/net/server_sockets.h"
#include "relay/server/server_network.h"
#include "relay/shared/error_reports.h"
#include "relay/shared/log_view.h"
#include "relay/shared/wire.h"

class QAction;

namespace relay {

class ServerWindow : public QMainWindow {
  Q_OBJECT

 public:
  // Listens on `port` as it is made (the program always uses RELAY_PORT; tests pass 0 for any
  // free port), on `address` (IPv4 or IPv6; the default is every IPv4 address of the machine).
  // When that fails, the reports have been shown and is_listening() is false.
  explicit ServerWindow(std::uint16_t port = RELAY_PORT,
                        const platform::SocketAddress& address = {});
  ~ServerWindow() override;

  bool is_listening() const { return network_->is_listening(); }
  std::uint16_t listening_port() { return network_->listening_port(); }
  // Also listens for TLS on `port` (0: any free one) of `address` with `context`, which outlives
  // the window. When that fails, the reports have been shown and the result is false.
  bool start_tls(std::uint16_t port, const platform::SocketAddress& address,
                 const platform::TlsServerContext& context);
  std::uint16_t tls_listening_port() { return network_->tls_listening_port(); }
  platform::TlsSockets& tls_sockets() { return tls_; }
  LogView& log_view() { return *log_view_; }
  ServerNetwork& network() { return *network_; }
  QAction* save_as_action() const { return save_as_; }
  QAction* exit_action() const { return exit_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void save_log_as();
  void show_pending_reports();

  platform::ServerSockets sockets_ = platform::makeServerSockets();
  platform::TlsSockets tls_{*sockets_.sockets};
  QueuedReports reports_{std::string(SERVER_TITLE)};
  LogView* log_view_ = nullptr;
  QAction* save_as_ = nullptr;
  QAction* exit_ = nullptr;
  std::unique_ptr<ServerNetwork> network_;
  bool reports_queued_ = false;
  bool showing_reports_ = false;
};

}  // namespace relay
