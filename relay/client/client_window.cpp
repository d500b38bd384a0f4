/*
 * Builds the client's main window and serves as the platform that RelayClient works through. User
 * actions in the menus and the chat line call into client_, which answers through overrides such
 * as append_log, show_users and set_menu_item_enabled. Text from the logic is single-byte and is
 * decoded where it meets Qt widgets. settings_ supplies the starting state and takes each change
 * back. client_ has to be shut down before the window goes, by closing or by destruction, and
 * shut_down_ keeps the destructor from repeating what closing did.
 */
#include "relay/client/client_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenuBar>
#include <QVBoxLayout>

#include "platform/desktop/message_box.h"
#include "platform/text/single_byte_codec.h"
#include "platform/desktop/window_frame.h"
#include "relay/client/client_dialogs.h"

namespace relay::client {

// A notifier passed in stays the caller's and must outlive its use here; without one the window
// makes a BusNotifier and owns it through bus_notifier_. Members are initialised in the order of
// their declarations, so settings_ must be declared before secure_, and bus_notifier_ before
// notifier_, which read them.
ClientWindow::ClientWindow(std::uint16_t server_port, platform::DesktopNotifier* notifier,
                           const QString& settings_path, std::uint16_t tls_port)
    : settings_(settings_path),
      bus_notifier_(notifier == nullptr
                        ? std::make_unique<platform::BusNotifier>(
                              QStringLiteral("KOVEN Relay Client"),
                              QStringLiteral("koven-relayclient"))
                        : nullptr),
      notifier_(notifier == nullptr ? bus_notifier_.get() : notifier),
      known_servers_path_(KnownServers::beside_settings(settings_path)),
      plain_port_(server_port),
      tls_port_(tls_port),
      secure_(settings_.values().secure),
      reports_(client_title(NOT_LOGGED_IN)),
      client_(*this, server_port) {
  // client_ was constructed with the plain port; a remembered secure connection switches it to the
  // TLS port before the first Connect.
  client_.set_server_port(secure_ ? tls_port_ : plain_port_);
  // Has to come before add_menu, which takes the Notifications check mark from alerts_.
  alerts_.set_notifications_enabled(settings_.values().notifications);
  alert_timer_.setSingleShot(true);
  QObject::connect(&alert_timer_, &QTimer::timeout, this, [this] { alerts_.on_timer(); });
  set_title(client_title(NOT_LOGGED_IN));
  resize(platform::insideOfWholeWindow(400, 500));

  // The controls come first because add_menu already sets the time stamps on log_view_.
  add_controls();
  add_menu();

  reports_.on_posted = [this] {
    // Several reports posted before the event loop runs again share one queued call: three in one
    // handler lead to one round of boxes. Queuing also keeps the boxes from opening inside the
    // code that reported.
    if (reports_queued_) return;
    reports_queued_ = true;
    QMetaObject::invokeMethod(this, &ClientWindow::show_pending_reports, Qt::QueuedConnection);
  };
  log_view_->setFocus();
}

ClientWindow::~ClientWindow() {
  // The logic must not hear of sockets closed as the layer goes.
  if (!shut_down_) client_.shut_down();
}

void ClientWindow::add_controls() {
  auto* client_area = new QWidget(this);
  log_view_ = new LogView(client_area);
  log_view_->setAccessibleName(QStringLiteral("Log"));
  users_ = new QListWidget(client_area);
  users_->setObjectName(QStringLiteral("users"));
  users_->setAccessibleName(QStringLiteral("Users"));
  // Fixed at eight widths of the letter m in the list's own font, so the log takes the rest when
  // the window is resized.
  users_->setFixedWidth(users_->fontMetrics().horizontalAdvance(QLatin1Char('m')) * 8);
  users_->setFrameShape(QFrame::NoFrame);
  chat_line_ = new ChatLine(client_area);
  // The recipient of the last message sent, as the Send Message dialog proposes it.
  chat_line_->set_recipient(settings_.values().recipient);

  auto* top = new QHBoxLayout;
  top->setContentsMargins(0, 0, 0, 0);
  top->setSpacing(0);
  top->addWidget(log_view_, 1);
  top->addWidget(users_);
  auto* column = new QVBoxLayout(client_area);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addLayout(top, 1);
  column->addWidget(chat_line_);
  setCentralWidget(client_area);
  // Each call links one pair, so every call has to start from the widget the one before it ended
  // with.
  setTabOrder(log_view_, users_);
  setTabOrder(users_, chat_line_->recipient_field());
  setTabOrder(chat_line_->recipient_field(), chat_line_->message_field());

  // Greyed until the server has welcomed the user, like Send.
  chat_line_->setEnabled(false);
  users_->setEnabled(false);
  QObject::connect(chat_line_, &ChatLine::send_requested, this, &ClientWindow::send_chat_line);
  // A click or Enter on a name makes it the recipient.
  QObject::connect(users_, &QListWidget::itemClicked, this,
                   [this](QListWidgetItem* item) { choose_user(item->text()); });
  // On desktops where a single click activates, one click raises both signals; choose_user then
  // just sets the same recipient twice.
  QObject::connect(users_, &QListWidget::itemActivated, this,
                   [this](QListWidgetItem* item) { choose_user(item->text()); });
}

void ClientWindow::send_chat_line() {
  // The text is cleared only when send_line returns true, so a line it turns down stays for the
  // user to correct.
  if (client_.send_line(chat_line_->typed())) chat_line_->clear_message();
}

void ClientWindow::choose_user(const QString& name) {
  // Reverses the decoding show_users did, since the chat line takes single-byte text.
  chat_line_->set_recipient(platform::encodeSingleByte(name));
  chat_line_->focus_message();
}

void ClientWindow::add_menu() {
  struct Item {
    MenuItem id;
    const char* text;
    void (RelayClient::*command)();
  };
  // The table's order is the order in the menu. Each entry ties a command id to the RelayClient
  // method its action runs.
  static constexpr Item items[] = {
      {MenuItem::Connect, "&Connect", &RelayClient::connect},
      {MenuItem::LogIn, "&Log In", &RelayClient::log_in},
      {MenuItem::Who, "&Who", &RelayClient::who},
      {MenuItem::Send, "&Send", &RelayClient::send_message},
      {MenuItem::LogOut, "Log &Out", &RelayClient::log_out},
  };
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  for (const Item& item : items) {
    QAction* action = file->addAction(QString::fromLatin1(item.text));
    QObject::connect(action, &QAction::triggered, this,
                     [this, command = item.command] { (client_.*command)(); });
    action->setData(static_cast<int>(item.id));
    // Only Connect can be chosen at the start; the others wait for set_menu_item_enabled.
    action->setEnabled(item.id == MenuItem::Connect);
    // Each MenuItem needs an entry here, as set_menu_item_enabled looks items up with at(), which
    // throws for a missing one.
    actions_[item.id] = action;
  }
  file->addSeparator();
  notifications_ = file->addAction(QStringLiteral("&Notifications"));
  notifications_->setCheckable(true);
  notifications_->setChecked(alerts_.notifications_enabled());
  notifications_->setData(NOTIFICATIONS_COMMAND);
  QObject::connect(notifications_, &QAction::toggled, this, [this](bool on) {
    alerts_.set_notifications_enabled(on);
    settings_.set_notifications(on);
  });
  file->addSeparator();
  save_as_ = file->addAction(QStringLiteral("Sa&ve As"), this, &ClientWindow::save_log_as);
  file->addSeparator();
  // Exit goes through close, so it takes the same path through closeEvent as the window frame's
  // button.
  exit_ = file->addAction(QStringLiteral("E&xit"), this, &QWidget::close);
  save_as_->setData(SAVE_AS_COMMAND);
  exit_->setData(EXIT_COMMAND);

  QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
  time_stamps_ = view->addAction(QStringLiteral("&Time Stamps"));
  time_stamps_->setCheckable(true);
  time_stamps_->setData(TIME_STAMPS_COMMAND);
  time_stamps_->setChecked(settings_.values().time_stamps);
  // Set directly because the toggled signal is connected only below, so setChecked above does not
  // reach the log.
  log_view_->set_time_stamps(settings_.values().time_stamps);
  QObject::connect(time_stamps_, &QAction::toggled, this, [this](bool on) {
    log_view_->set_time_stamps(on);
    settings_.set_time_stamps(on);
  });
}

// Runs inside the event loop of a dialog that is still open. Rejecting the dialog only asks that
// loop to end, so the code waiting for its answer resumes after this handler, when client_ is
// already shut down.
void ClientWindow::closeEvent(QCloseEvent* event) {
  // A dialog still open (the window closed by a signal) ends as if cancelled.
  for (QDialog* dialog : findChildren<QDialog*>()) dialog->reject();
  // Closed without a goodbye, as the server sees a client go.
  if (!shut_down_) client_.shut_down();
  shut_down_ = true;
  event->accept();
}

void ClientWindow::changeEvent(QEvent* event) {
  // The event also comes when the window loses activation, hence the second test.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) alerts_.on_window_activated();
  QMainWindow::changeEvent(event);
}

void ClientWindow::save_log_as() {
  log_view_->save_log_as(this);
  log_view_->setFocus();
}

void ClientWindow::show_pending_reports() {
  // Cleared before the boxes are shown, so a report posted while one is open queues another round.
  reports_queued_ = false;
  for (const WarningBox& box : reports_.take_pending()) {
    platform::showMessage(this, platform::MessageKind::Warning, box.caption, box.text);
  }
}

std::optional<std::string> ClientWindow::ask_server_address() {
  // The dialog changes this copy, and a cancelled dialog leaves the port and the settings as they
  // were. Once confirmed, the port is set before the address is returned, ready for the connection
  // the caller makes with it. The address itself is stored later, through remember.
  bool secure = settings_.values().secure;
  std::optional<std::string> address =
      client::ask_server_address(this, settings_.values().server_address, &secure);
  if (address) {
    secure_ = secure;
    settings_.set_secure(secure);
    client_.set_server_port(secure ? tls_port_ : plain_port_);
  }
  return address;
}

std::optional<std::string> ClientWindow::ask_login_name() {
  // The client:: prefix selects the free function; without it the name would find this member.
  return client::ask_login_name(this, settings_.values().login_name);
}

std::optional<MessageRequest> ClientWindow::ask_message(const MessageRequest& draft) {
  // Nothing drafted yet: the last recipient is proposed.
  if (draft == MessageRequest{}) {
    return client::ask_message(this, {settings_.values().recipient, {}});
  }
  // One filled text is enough to keep a draft: {"bob", ""} opens with bob, not with the remembered
  // recipient.
  return client::ask_message(this, draft);
}

void ClientWindow::append_log(std::string_view line) {
  log_view_->append_log_text(line);
}

void ClientWindow::offer_again(const MessageRequest& message) {
  chat_line_->offer(message);
}

void ClientWindow::show_users(const std::vector<std::string>& names) {
  // The list is replaced as a whole, which also drops the current selection.
  users_->clear();
  for (const std::string& name : names) users_->addItem(platform::decodeSingleByte(name));
}

void ClientWindow::message_arrived(std::string_view sender, std::string_view text) {
  alerts_.on_message(sender, text);
}

void ClientWindow::remember(RememberedField field, std::string_view value) {
  settings_.remember(field, value);
}

// The user is with the client while its window, or one of its dialogs or boxes, is active.
bool ClientWindow::window_active() const {
  // Climbs from the active window through its parents, so a dialog counts only if it was given
  // this window as an ancestor. With none of the application's windows active the loop does not
  // run and the answer is false.
  for (const QWidget* w = QApplication::activeWindow(); w != nullptr; w = w->parentWidget()) {
    if (w == this) return true;
  }
  return false;
}

void ClientWindow::request_attention() {
  QApplication::alert(this);
}

void ClientWindow::show_notification(std::string_view summary, std::string_view body) {
  notifier_->notify(
      platform::notificationText(platform::decodeSingleByte(summary),
                                 platform::NotificationPart::Summary),
      platform::notificationText(platform::decodeSingleByte(body), platform::NotificationPart::Body));
}

void ClientWindow::start_alert_timer(int milliseconds) {
  // Starting a running timer replaces its deadline: 500 ms, then 2000 ms asked for 100 ms later,
  // gives one timeout about 2100 ms after the first call.
  alert_timer_.start(milliseconds);
}

void ClientWindow::set_title(std::string_view title) {
  setWindowTitle(platform::decodeSingleByte(title));
  // The reports need the same title, because ClientPlatform promises that window_title() is the
  // current one.
  reports_.set_window_title(std::string(title));
}

void ClientWindow::set_menu_item_enabled(MenuItem item, bool enabled) {
  actions_.at(item)->setEnabled(enabled);
  // Send also governs the chat line and the user list. Returning when nothing changes keeps a
  // repeated enable from pulling the focus out of the field the user is in.
  if (item != MenuItem::Send || chat_line_->isEnabled() == enabled) return;
  chat_line_->setEnabled(enabled);
  users_->setEnabled(enabled);
  // Welcomed: what the user does next is type.
  if (enabled) chat_line_->focus_message();
}

}  // namespace relay::client
