#pragma once
// What ties a tool's windows to its desktop entry "koven-NAME.desktop", so that docks and task
// bars group them under the entry and show its icon.

#include <QColor>
#include <QIcon>
#include <QString>

namespace platform {

// Call once the QApplication exists and is named: the desktop entry's name for every window,
// and `icon`, unless it is null, for every window that sets none of its own.
void identifyWindows(const QIcon& icon = {});

// The desktop entry's icon drawn for a window: `mark` in white on a rounded square of
// `background`; `markSize` is the mark's height in sixty-fourths of the icon.
QIcon entryIcon(QColor background, const QString& mark, int markSize);

}  // namespace platform
