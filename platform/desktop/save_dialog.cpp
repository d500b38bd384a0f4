/*
 * Gets a save path from the provider when one is set and from a modal QFileDialog otherwise, then
 * gives either answer the default suffix if it has none.
 */
#include "save_dialog.h"

#include <QFileDialog>
#include <QFileInfo>

namespace platform {
namespace {

SaveFileNameProvider& provider() {
  static SaveFileNameProvider current;
  return current;
}

}  // namespace

QString withDefaultSuffix(const QString& name, const QString& suffix) {
  if (suffix.isEmpty() || name.isEmpty()) return name;
  // QFileInfo looks at the last path component only, so "/tmp/dir.d/result" has no suffix while
  // "/tmp/result.log" has one.
  if (!QFileInfo(name).suffix().isEmpty()) return name;
  return name + QLatin1Char('.') + suffix;
}

void setSaveFileNameProvider(SaveFileNameProvider newProvider) {
  provider() = std::move(newProvider);
}

std::optional<QString> askSaveFileName(QWidget* parent, const SaveRequest& request) {
  std::optional<QString> chosen;
  if (provider()) {
    chosen = provider()(request);
  } else {
    QFileDialog dialog(parent, request.caption);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(request.filters);
    if (!request.filters.isEmpty()) dialog.selectNameFilter(request.filters.front());
    dialog.setDefaultSuffix(request.defaultSuffix);
    // Qt's option is the negative of the request's field, hence the inversion.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    if (!request.proposedName.isEmpty()) dialog.selectFile(request.proposedName);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
      chosen = dialog.selectedFiles().front();
    }
  }
  if (!chosen || chosen->isEmpty()) return std::nullopt;
  // The dialog was given the suffix too, and a name that already has one passes unchanged; this
  // call is what completes a provider's answer.
  return withDefaultSuffix(*chosen, request.defaultSuffix);
}

}  // namespace platform
