#pragma once
// Desktop notifications: a summary line and a body shown by the desktop's notification service,
// whatever the window is doing. The programs talk to the narrow DesktopNotifier, which tests
// replace; BusNotifier reaches the freedesktop notification service on the session bus.

#include <QObject>
#include <QString>
#include <cstdint>

namespace platform {

class DesktopNotifier {
 public:
  virtual ~DesktopNotifier() = default;
  // Shows a notification; never waits. Both texts are plain text (see notificationText).
  virtual void notify(const QString& summary, const QString& body) = 0;
};

// Text from a peer made fit for a notification: control characters become their control
// pictures (C1 controls, which have none, the replacement character), and in a body, which
// notification services may read as markup, &, < and > are escaped.
enum class NotificationPart { Summary, Body };
QString notificationText(const QString& text, NotificationPart part);

// Through org.freedesktop.Notifications on the session bus, asynchronously: the call goes out
// and its answer, the notification's id, comes back later, so each new notification replaces
// the one shown before instead of piling up. Where there is no session bus or no service
// answers, nothing shows and nothing waits.
class BusNotifier : public QObject, public DesktopNotifier {
  Q_OBJECT

 public:
  // `application` names the sender ("KOVEN Relay Client"); `entry` is the desktop entry's name
  // without .desktop, which is also the icon's name.
  BusNotifier(QString application, QString entry, QObject* parent = nullptr);
  void notify(const QString& summary, const QString& body) override;

 private:
  QString application_;
  QString entry_;
  std::uint32_t last_id_ = 0;  // the notification this one replaces; 0 for a new one
};

}  // namespace platform
