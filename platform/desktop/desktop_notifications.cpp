/*
 * Turns text into a form fit for a notification and sends notifications over the session bus
 * without waiting. notificationText is a separate step: notify passes summary and body on as they
 * come, so the caller prepares them first. Each successful answer leaves its id in last_id_, which
 * the next call sends along to replace that notification.
 */
#include "desktop_notifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

#include "control_pictures.h"

namespace platform {

QString notificationText(const QString& text, NotificationPart part) {
  QString plain;
  plain.reserve(text.size());
  for (const QChar ch : withControlPictures(text)) {
    // Catches controls that withControlPictures left in place, such as U+0098, in summaries and
    // bodies alike.
    if (ch.category() == QChar::Other_Control) {
      plain += QChar::ReplacementCharacter;
    } else if (part == NotificationPart::Summary) {
      plain += ch;
    } else if (ch == QLatin1Char('&')) {
      // The loop reads the input, never its own result, so an ampersand written here is not
      // escaped a second time.
      plain += QLatin1String("&amp;");
    } else if (ch == QLatin1Char('<')) {
      plain += QLatin1String("&lt;");
    } else if (ch == QLatin1Char('>')) {
      plain += QLatin1String("&gt;");
    } else {
      plain += ch;
    }
  }
  return plain;
}

BusNotifier::BusNotifier(QString application, QString entry, QObject* parent)
    : QObject(parent), application_(std::move(application)), entry_(std::move(entry)) {}

void BusNotifier::notify(const QString& summary, const QString& body) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"),
      QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  QVariantMap hints;
  hints.insert(QStringLiteral("desktop-entry"), entry_);
  hints.insert(QStringLiteral("category"), QStringLiteral("im.received"));
  // The order and the integer types must match the signature of Notify; -1 leaves the display time
  // to the service.
  call << application_ << QVariant::fromValue(last_id_) << entry_ << summary << body
       << QStringList() << hints << qint32(-1);
  // Without a service the bus answers with an error, or, with no bus daemon to tell, the call
  // times out; either way only this watcher hears of it.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
  // Calls made before an answer arrives carry the same old id. An error leaves last_id_ unchanged.
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this](QDBusPendingCallWatcher* finished) {
            const QDBusPendingReply<std::uint32_t> reply = *finished;
            if (!reply.isError()) last_id_ = reply.value();
            finished->deleteLater();
          });
}

}  // namespace platform
