/*
 * Gets a file name from the provider when one is set and from a modal QFileDialog otherwise. Both
 * answers meet the same last check, so a caller sees either a non-empty name or nothing.
 */
#include "open_dialog.h"

#include <QFileDialog>

namespace platform {
namespace {

OpenFileNameProvider& provider() {
  static OpenFileNameProvider current;
  return current;
}

}  // namespace

void setOpenFileNameProvider(OpenFileNameProvider newProvider) {
  provider() = std::move(newProvider);
}

std::optional<QString> askOpenFileName(QWidget* parent, const QString& caption) {
  std::optional<QString> chosen;
  if (provider()) {
    chosen = provider()(caption);
  } else {
    QFileDialog dialog(parent, caption);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
      chosen = dialog.selectedFiles().front();
    }
  }
  // A provider may answer with an empty string; that counts as a cancel too.
  if (!chosen || chosen->isEmpty()) return std::nullopt;
  return chosen;
}

}  // namespace platform
