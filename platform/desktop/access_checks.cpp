/*
 * Walks a widget and its descendants and returns one line of text per finding, so an empty list
 * means that nothing was found. The name check narrows the tree to controls that stand on their
 * own, then asks Qt's accessibility layer for their names; the colour check reads the widgets'
 * palettes and measures text against background. Both share one tree walk and one way of
 * describing a widget. The dark palette is only built and returned here, not applied to anything.
 */
#include "access_checks.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QTabBar>
#include <QWidget>

#include "fixed_colours.h"

namespace platform {
namespace {

bool isControl(const QWidget* widget) {
  return qobject_cast<const QAbstractButton*>(widget) != nullptr ||
         qobject_cast<const QLineEdit*>(widget) != nullptr ||
         qobject_cast<const QComboBox*>(widget) != nullptr ||
         qobject_cast<const QProgressBar*>(widget) != nullptr ||
         qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
         qobject_cast<const QAbstractScrollArea*>(widget) != nullptr;
}

// A combo box's own line edit and list, and a tab bar's scroll buttons, are parts of a control
// that has its name already.
bool isPartOfAnotherControl(const QWidget* widget) {
  // Starts at the parent, so a combo box or a scroll area does not count as a part of itself.
  for (const QWidget* up = widget->parentWidget(); up != nullptr; up = up->parentWidget()) {
    if (qobject_cast<const QComboBox*>(up) != nullptr ||
        qobject_cast<const QTabBar*>(up) != nullptr) {
      return true;
    }
    // Content sits below the viewport, so a widget under the area but not under its viewport
    // belongs to the area's frame. The viewport itself lands here too, as a widget is not its own
    // ancestor.
    if (qobject_cast<const QAbstractScrollArea*>(up) != nullptr &&
        !qobject_cast<const QAbstractScrollArea*>(up)->viewport()->isAncestorOf(widget)) {
      return true;  // its scroll bars
    }
  }
  return false;
}

QString describe(const QWidget* widget) {
  QString name = widget->objectName();
  if (name.isEmpty()) name = widget->toolTip();
  return QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') + name;
}

// findChildren() searches all levels but leaves out the widget it is called on, so the root is put
// in first.
QList<QWidget*> selfAndDescendants(QWidget* root) {
  QList<QWidget*> all{root};
  all += root->findChildren<QWidget*>();
  return all;
}

}  // namespace

QStringList unnamedControls(QWidget* root) {
  QStringList unnamed;
  for (QWidget* widget : selfAndDescendants(root)) {
    // Hidden on purpose (a tool bar's overflow button, a button that stands in for another):
    // the tests name such controls one by one.
    if (!isControl(widget) || widget->isHidden() || isPartOfAnotherControl(widget)) continue;
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(widget);
    // A name made of spaces counts as missing. The interface belongs to Qt's cache and is not
    // deleted here.
    if (access == nullptr || access->text(QAccessible::Name).trimmed().isEmpty()) {
      unnamed << describe(widget);
    }
  }
  return unnamed;
}

QStringList illegibleColours(QWidget* root) {
  static const QPalette::ColorRole kBackgrounds[] = {QPalette::Base, QPalette::Window,
                                                     QPalette::Button};
  QStringList illegible;
  for (QWidget* widget : selfAndDescendants(root)) {
    const QPalette& palette = widget->palette();
    for (QPalette::ColorRole background : kBackgrounds) {
      const QPalette::ColorRole text = textRoleOn(background);
      // One fixed colour of the pair is enough: the other may still follow the desktop theme and
      // come too close to it.
      const bool fixedHere = palette.isBrushSet(QPalette::Active, background) ||
                             palette.isBrushSet(QPalette::Active, text);
      if (!fixedHere) continue;
      const double ratio = contrastRatio(palette.color(background), palette.color(text));
      // Compares the unrounded ratio, so 4.496 is listed although it prints as 4.50:1.
      if (ratio < 4.5) {
        illegible << QStringLiteral("%1: %2 on %3 (%4:1)")
                         .arg(describe(widget), palette.color(text).name(),
                              palette.color(background).name())
                         .arg(ratio, 0, 'f', 2);
      }
    }
  }
  return illegible;
}

// setColor() without a group sets the active, inactive and disabled colours alike.
QPalette darkDesktopPalette() {
  QPalette dark;
  const QColor window(53, 53, 53);
  const QColor base(36, 36, 36);
  const QColor light(238, 238, 238);
  dark.setColor(QPalette::Window, window);
  dark.setColor(QPalette::WindowText, light);
  dark.setColor(QPalette::Base, base);
  dark.setColor(QPalette::AlternateBase, window);
  dark.setColor(QPalette::Text, light);
  dark.setColor(QPalette::Button, window);
  dark.setColor(QPalette::ButtonText, light);
  dark.setColor(QPalette::ToolTipBase, base);
  dark.setColor(QPalette::ToolTipText, light);
  dark.setColor(QPalette::PlaceholderText, QColor(160, 160, 160));
  dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
  dark.setColor(QPalette::HighlightedText, Qt::white);
  return dark;
}

}  // namespace platform
