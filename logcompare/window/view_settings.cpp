/*
 * Keeps the two view settings as text in an INI file. Loading and saving go through the same two
 * keys, so renaming one makes values already on disk read as not set.
 */
#include "view_settings.h"

#include <QSettings>
#include <QStandardPaths>

namespace logcompare {
namespace {

const QString kCodePage = QStringLiteral("View/CodePage");
const QString kLineNumbers = QStringLiteral("View/LineNumbers");

}  // namespace

QString ViewSettingsPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/koven/logcompare.conf");
}

ViewSettings LoadViewSettings(const QString& path) {
  const QSettings file(path, QSettings::IniFormat);
  ViewSettings settings;
  settings.codePage = CodePageFromKey(file.value(kCodePage).toString().toStdString());
  // Only the exact text "true" turns the numbers on: a missing key reads as an empty string and
  // gives false.
  settings.lineNumbers = file.value(kLineNumbers).toString() == QLatin1String("true");
  return settings;
}

void SaveViewSettings(const ViewSettings& settings, const QString& path) {
  QSettings file(path, QSettings::IniFormat);
  file.setValue(kCodePage, QString::fromLatin1(InfoOf(settings.codePage).key));
  file.setValue(kLineNumbers, settings.lineNumbers ? QStringLiteral("true") : QStringLiteral("false"));
  file.sync();
}

}  // namespace logcompare
