#pragma once
// What the client remembers from one run to the next: the address of the last server that
// greeted it, the last login name the server welcomed, the last recipient of a message,
// whether desktop notifications show and whether the log shows time stamps. The file is relayclient.conf in the user's configuration
// folder (koven/ under $XDG_CONFIG_HOME, by default ~/.config). A file that cannot be read or
// does not hold what the client writes is ignored with one line on standard error, and the
// client starts as on its first run; the next value remembered writes it anew.

#include <QString>
#include <string>
#include <string_view>

#include "relay/client/client_platform.h"

namespace relay::client {

struct RememberedValues {
  std::string server_address = "127.0.0.1";  // single-byte text, as typed
  std::string login_name;
  std::string recipient;
  bool notifications = true;
  bool time_stamps = false;
  bool secure = false;  // Connect's "Secure connection (TLS)"
  bool operator==(const RememberedValues&) const = default;
};

class ClientSettings {
 public:
  // Reads `path` at once.
  explicit ClientSettings(QString path = default_path());

  // The user's own file.
  static QString default_path();

  const RememberedValues& values() const { return values_; }
  // Each change is written at once.
  void remember(RememberedField field, std::string_view value);
  void set_notifications(bool enabled);
  void set_time_stamps(bool shown);
  void set_secure(bool secure);

 private:
  void load();
  void set_switch(bool& kept, bool value);
  void save();
  // One line on standard error; the first problem of each kind only.
  void complain(const QString& what);

  QString path_;
  RememberedValues values_;
  bool damaged_ = false;
  bool write_failure_told_ = false;
};

}  // namespace relay::client
