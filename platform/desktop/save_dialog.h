#pragma once
// The Save dialog of the kit. Tests replace the dialog with a provider that answers at once.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace platform {

struct SaveRequest {
  QString caption;
  QStringList filters;    // Qt filter strings, the first one selected: "Log Files (*.log)"
  QString proposedName;   // shown in the name field; may be empty
  QString defaultSuffix;  // without the dot; added to a name typed without a suffix
  bool confirmOverwrite = true;
};

// The chosen path, or nothing when the user cancelled.
std::optional<QString> askSaveFileName(QWidget* parent, const SaveRequest& request);

using SaveFileNameProvider = std::function<std::optional<QString>(const SaveRequest&)>;
// Replaces the dialog (tests); an empty provider brings the dialog back.
void setSaveFileNameProvider(SaveFileNameProvider provider);

// `name` with ".suffix" added when its file name has no suffix of its own.
QString withDefaultSuffix(const QString& name, const QString& suffix);

}  // namespace platform
