#pragma once
// Colours that a window fixes whatever the desktop's theme. A control whose background is fixed
// gets a fixed text colour with it, chosen for contrast, so a dark desktop's light text never
// lands on a light background. Everything else follows the palette.

#include <QColor>
#include <QPalette>
#include <initializer_list>

class QWidget;

namespace platform {

// The contrast ratio of two colours as the WCAG defines it: from 1 (none) to 21 (black on
// white). 4.5 is the least that ordinary text needs.
double contrastRatio(const QColor& first, const QColor& second);

// Black or white, whichever stands out more against `background`.
QColor readableTextOn(const QColor& background);

// Gives `widget` the fixed `background` in each of `backgroundRoles` (Base, Window, Button) and
// the text colour that reads on it in the matching text roles (Text, WindowText, ButtonText), in
// every colour group.
void setFixedBackground(QWidget* widget, const QColor& background,
                        std::initializer_list<QPalette::ColorRole> backgroundRoles = {
                            QPalette::Base});

// The text role that is drawn on `backgroundRole`.
QPalette::ColorRole textRoleOn(QPalette::ColorRole backgroundRole);

}  // namespace platform
