#pragma once
// What the window remembers between runs: how the pages show text. Nothing else is kept; a
// value that the window would not have written is taken as not set.

#include <QString>

#include "shown_code_page.h"

namespace logcompare {

struct ViewSettings {
  CodePage codePage = CodePage::Windows1251;  // of rows that are not UTF-8
  bool lineNumbers = false;                   // a margin of line numbers on every page
};

// The settings file, in the user's configuration folder.
QString ViewSettingsPath();
ViewSettings LoadViewSettings(const QString& path = ViewSettingsPath());
// Quietly keeps the old file when the new one cannot be written: a setting not remembered is
// no reason to trouble the user.
void SaveViewSettings(const ViewSettings& settings, const QString& path = ViewSettingsPath());

}  // namespace logcompare
