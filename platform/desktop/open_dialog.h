#pragma once
// The Open dialog of the kit: picks an existing file. Tests replace the dialog with a provider
// that answers at once.

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace platform {

// The chosen file, or nothing when the user cancelled.
std::optional<QString> askOpenFileName(QWidget* parent, const QString& caption);

using OpenFileNameProvider = std::function<std::optional<QString>(const QString& caption)>;
// Replaces the dialog (tests); an empty provider brings the dialog back.
void setOpenFileNameProvider(OpenFileNameProvider provider);

}  // namespace platform
