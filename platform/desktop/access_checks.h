#pragma once
// Checks that the window tests run on every window: what a screen reader would be missing, and
// what a dark desktop would make unreadable.

#include <QPalette>
#include <QString>
#include <QStringList>

class QWidget;

namespace platform {

// The controls under `root` that a person works with (fields, buttons, lists, boxes, bars,
// views) and that have no accessible name, each as "ClassName objectName-or-tooltip".
QStringList unnamedControls(QWidget* root);

// The widgets under `root` (itself included) that fix a background or a text colour in their
// own palette and whose text on that background has a contrast below 4.5:1, each with both
// colours and the ratio.
QStringList illegibleColours(QWidget* root);

// A palette as a dark desktop theme gives it: light text on dark backgrounds.
QPalette darkDesktopPalette();

}  // namespace platform
