/*
 * Keeps the client's remembered values in memory and mirrors them to an INI file through
 * QSettings. Construction loads the file once; after that each setter compares, updates values_
 * and has save rewrite the whole file. Texts are single-byte in memory and are converted on the
 * way in and out of the file. load passes damaged_ on to save, which then removes the old file
 * before writing.
 */
#include "relay/client/client_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>
#include <cstdio>
#include <optional>

#include "platform/text/single_byte_codec.h"
#include "platform/text/terminal_text.h"
#include "relay/client/client_dialogs.h"

namespace relay::client {
namespace {

// The part before the slash becomes the INI section, so these land under [Fields] and [Window].
// Renaming a key makes the value stored under the old name count as absent.
const QString kServerAddress = QStringLiteral("Fields/ServerAddress");
const QString kLoginName = QStringLiteral("Fields/LoginName");
const QString kRecipient = QStringLiteral("Fields/Recipient");
const QString kNotifications = QStringLiteral("Window/Notifications");
const QString kTimeStamps = QStringLiteral("Window/TimeStamps");
const QString kSecure = QStringLiteral("Fields/SecureConnection");

// A field's value as the client wrote it: text that fits the field, every character with a
// byte of its own, no control characters. Nothing when the key is absent; false when the value
// is none the client would have written.
bool read_field(const QSettings& settings, const QString& key, std::string& out,
                int limit = NAME_TEXT_LIMIT) {
  // An absent key leaves `out` as it was, so the caller's default survives.
  if (!settings.contains(key)) return true;
  const QVariant value = settings.value(key);
  // QSettings can turn an INI value into another type, such as a list for unquoted commas, and
  // toString would then give an empty text that passes the checks below.
  if (value.typeId() != QMetaType::QString) return false;
  const QString text = value.toString();
  // The length is checked before encoding: with the address limit, 253 characters pass and 254 are
  // refused.
  if (text.size() > limit || platform::firstUnencodable(text)) return false;
  for (const QChar ch : text) {
    if (ch.category() == QChar::Other_Control) return false;
  }
  out = platform::encodeSingleByte(text);
  return true;
}

// Accepts exactly the two words save writes; "maybe", "1" or "TRUE" fail and leave `out`
// unchanged.
bool read_switch(const QSettings& settings, const QString& key, bool& out) {
  if (!settings.contains(key)) return true;
  const QString text = settings.value(key).toString();
  if (text != QLatin1String("true") && text != QLatin1String("false")) return false;
  out = text == QLatin1String("true");
  return true;
}

}  // namespace

ClientSettings::ClientSettings(QString path) : path_(std::move(path)) {
  load();
}

QString ClientSettings::default_path() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/koven/relayclient.conf");
}

void ClientSettings::load() {
  // No file is the normal first start: the defaults stay, without a message.
  if (!QFileInfo::exists(path_)) return;
  QFile file(path_);
  // Opening the file here gives an error text to report, for instance when a folder stands in its
  // place.
  if (!file.open(QIODevice::ReadOnly)) {
    complain(QStringLiteral("Settings not read, %1: %2").arg(path_, file.errorString()));
    return;
  }
  file.close();
  const QSettings settings(path_, QSettings::IniFormat);
  // Only a look at every key parses the whole file and sets its status.
  (void)settings.allKeys();
  // Reading into a separate set of defaults keeps values_ untouched when a field is refused
  // halfway.
  RememberedValues read;
  const bool fields_read = read_field(settings, kServerAddress, read.server_address, SERVER_ADDRESS_LIMIT) &&
                           read_field(settings, kLoginName, read.login_name) &&
                           read_field(settings, kRecipient, read.recipient) &&
                           read_switch(settings, kNotifications, read.notifications) &&
                           read_switch(settings, kTimeStamps, read.time_stamps);
                           read_switch(settings, kSecure, read.secure);
  // The status matters on its own: in a file QSettings cannot parse, the keys may just be missing,
  // which the reads above accept.
  if (!fields_read || settings.status() != QSettings::NoError) {
    complain(QStringLiteral("Settings ignored, %1 is damaged").arg(path_));
    damaged_ = true;
    return;
  }
  values_ = read;
}

void ClientSettings::remember(RememberedField field, std::string_view value) {
  // Whatever is not the address or the login name lands in the recipient, so a new RememberedField
  // needs its own branch here.
  std::string& kept = field == RememberedField::ServerAddress ? values_.server_address
                      : field == RememberedField::LoginName   ? values_.login_name
                                                              : values_.recipient;
  if (kept == value) return;
  kept = value;
  save();
}

void ClientSettings::set_notifications(bool enabled) {
  set_switch(values_.notifications, enabled);
}

void ClientSettings::set_time_stamps(bool shown) {
  set_switch(values_.time_stamps, shown);
}

// `kept` must refer into values_, because save writes values_ and not the argument.
void ClientSettings::set_switch(bool& kept, bool value) {
  if (kept == value) return;
  kept = value;
  save();
}

void ClientSettings::set_secure(bool secure) {
  if (values_.secure == secure) return;
  values_.secure = secure;
  save();
}

void ClientSettings::save() {
  QDir().mkpath(QFileInfo(path_).absolutePath());
  // A damaged file is written anew: settings that cannot read a file do not write it either.
  if (damaged_ && QFile::remove(path_)) damaged_ = false;
  QSettings settings(path_, QSettings::IniFormat);
  // Other keys in the file are dropped; it then holds just what is set below.
  settings.clear();
  settings.setValue(kServerAddress, platform::decodeSingleByte(values_.server_address));
  settings.setValue(kLoginName, platform::decodeSingleByte(values_.login_name));
  settings.setValue(kRecipient, platform::decodeSingleByte(values_.recipient));
  settings.setValue(kNotifications,
                    values_.notifications ? QStringLiteral("true") : QStringLiteral("false"));
  settings.setValue(kTimeStamps,
                    values_.time_stamps ? QStringLiteral("true") : QStringLiteral("false"));
  settings.setValue(kSecure, values_.secure ? QStringLiteral("true") : QStringLiteral("false"));
  // Writes now, not when `settings` is destroyed, so that the status below tells how the write
  // went.
  settings.sync();
  if (settings.status() != QSettings::NoError && !write_failure_told_) {
    write_failure_told_ = true;
    complain(QStringLiteral("Settings not written to %1").arg(path_));
  }
}

void ClientSettings::complain(const QString& what) {
  const QString line =
      QCoreApplication::applicationName() + QStringLiteral(": ") + what + QLatin1Char('\n');
  // The converted text is a temporary that lives until fputs returns, so its c_str() must not be
  // kept beyond this statement.
  std::fputs(platform::terminalMessageText(line).c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace relay::client
