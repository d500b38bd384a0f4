#pragma once
// The relay client's main window: the log, the users beside it and the chat line under it, the
// File menu whose items are grayed and
// enabled as the connection advances, the title showing who is logged in, the three dialogs, and
// the kit's sockets. Its handlers call the client logic, which acts back through ClientPlatform.

#include <QMainWindow>
#include <QTimer>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/net/host_lookup.h"
#include "platform/net/socket_event_loop_qt.h"
#include "platform/net/socket_layer.h"
#include "platform/net/tls_sockets.h"
#include "platform/desktop/desktop_notifications.h"
#include "relay/client/chat_line.h"
#include "relay/client/client_platform.h"
#include "relay/client/client_settings.h"
#include "relay/client/message_alerts.h"
#include "relay/client/relay_client.h"
#include "relay/client/server_trust.h"
#include "relay/shared/error_reports.h"
#include "relay/shared/log_view.h"
#include "relay/shared/wire.h"

class QAction;
class QListWidget;

namespace relay::client {

// The command ids of the File menu's last two items (each action carries its id as data).
inline constexpr int SAVE_AS_COMMAND = 205;
inline constexpr int EXIT_COMMAND = 206;
// The id of the item that switches desktop notifications off and on.
inline constexpr int NOTIFICATIONS_COMMAND = 207;
// The View menu's item that shows the time before each line of the log.
inline constexpr int TIME_STAMPS_COMMAND = 208;

class ClientWindow : public QMainWindow, private ClientPlatform, private AlertPlatform {
  Q_OBJECT

 public:
  // The server is reached at `server_port`, or at `tls_port` for a secure connection: RELAY_PORT
  // and RELAY_TLS_PORT in the program, any ports in tests. Notifications go to `notifier`, by
  // default the desktop's notification service; the fields of the dialogs are remembered in the
  // settings file at `settings_path`, and the servers trusted in known_servers beside it.
  explicit ClientWindow(std::uint16_t server_port = RELAY_PORT,
                        platform::DesktopNotifier* notifier = nullptr,
                        const QString& settings_path = ClientSettings::default_path(),
                        std::uint16_t tls_port = RELAY_TLS_PORT);
  ~ClientWindow() override;

  LogView& log_view() { return *log_view_; }
  ChatLine& chat_line() { return *chat_line_; }
  QListWidget* user_list() const { return users_; }
  QAction* action(MenuItem item) const { return actions_.at(item); }
  QAction* save_as_action() const { return save_as_; }
  QAction* exit_action() const { return exit_; }
  QAction* notifications_action() const { return notifications_; }
  QAction* time_stamps_action() const { return time_stamps_; }
  const RelayClient& client() const { return client_; }
  const ClientSettings& settings() const { return settings_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void add_menu();
  void add_controls();
  void send_chat_line();
  void choose_user(const QString& name);
  void save_log_as();
  void show_pending_reports();
  void on_socket_event(const platform::SocketEventMessage& message);
  // TLS: the judgement of the server's certificate, and a handshake that failed.
  void judge_certificate(platform::SocketHandle socket, std::string host,
                         const platform::TlsPeer& peer);
  void tls_failed(const std::string& host, const std::string& reason);

  // ClientPlatform: sockets (client_window_sockets.cpp).
  Socket create_socket(AddressFamily family) override;
  bool select_events(Socket socket) override;
  std::optional<ServerAddress> parse_address(std::string_view text) override;
  void resolve_host(std::uint64_t lookup, std::string_view name) override;
  int connect(Socket socket, const ServerAddress& address) override;
  int send(Socket socket, std::string_view bytes) override;
  int receive(Socket socket, std::span<char> buffer) override;
  void shutdown_send(Socket socket) override;
  void close_socket(Socket socket) override;
  int last_error() const override;
  void post_socket_event(Socket socket, int event, int error) override;
  void post_reply_notice(char letter) override;

  // ClientPlatform: the window.
  std::optional<std::string> ask_server_address() override;
  std::optional<std::string> ask_login_name() override;
  std::optional<MessageRequest> ask_message(const MessageRequest& draft) override;
  void append_log(std::string_view line) override;
  void offer_again(const MessageRequest& message) override;
  void show_users(const std::vector<std::string>& names) override;
  void message_arrived(std::string_view sender, std::string_view text) override;
  void remember(RememberedField field, std::string_view value) override;
  void set_title(std::string_view title) override;
  void set_menu_item_enabled(MenuItem item, bool enabled) override;
  ReportSink& reports() override { return reports_; }

  // AlertPlatform: the urgency hint, notifications and the alerts' timer.
  bool window_active() const override;
  void request_attention() override;
  void show_notification(std::string_view summary, std::string_view body) override;
  void start_alert_timer(int milliseconds) override;

  ClientSettings settings_;
  std::unique_ptr<platform::BusNotifier> bus_notifier_;
  platform::DesktopNotifier* notifier_;
  MessageAlerts alerts_{*this};
  QTimer alert_timer_;
  platform::QtEventLoop loop_;
  platform::Sockets sockets_{loop_};
  platform::TlsSockets tls_{sockets_};
  QString known_servers_path_;
  std::uint16_t plain_port_;
  std::uint16_t tls_port_;
  bool secure_ = false;  // the choice of the last confirmed Connect
  platform::HostLookup host_lookup_{*this};
  QueuedReports reports_;
  LogView* log_view_ = nullptr;
  ChatLine* chat_line_ = nullptr;
  QListWidget* users_ = nullptr;
  std::map<MenuItem, QAction*> actions_;
  QAction* save_as_ = nullptr;
  QAction* exit_ = nullptr;
  QAction* notifications_ = nullptr;
  QAction* time_stamps_ = nullptr;
  bool reports_queued_ = false;
  bool shut_down_ = false;
  RelayClient client_;
};

}  // namespace relay::client
