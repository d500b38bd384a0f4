/*
 * Picks a text colour by contrast and writes it into a widget's palette together with the
 * background it belongs to. setFixedBackground asks readableTextOn for black or white, which
 * compares contrast ratios built on luminance, and textRoleOn pairs each background role with its
 * text role.
 */
#include "fixed_colours.h"

#include <QWidget>
#include <algorithm>
#include <cmath>

namespace platform {
namespace {

// Relative luminance of an sRGB colour.
double luminance(const QColor& colour) {
  const auto linear = [](double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
         0.0722 * linear(colour.blueF());
}

}  // namespace

double contrastRatio(const QColor& first, const QColor& second) {
  const double a = luminance(first);
  const double b = luminance(second);
  // Larger over smaller, so the order of the arguments does not matter. Black and white give 1.05
  // / 0.05 = 21.
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor readableTextOn(const QColor& background) {
  const QColor black(Qt::black);
  const QColor white(Qt::white);
  return contrastRatio(black, background) >= contrastRatio(white, background) ? black : white;
}

QPalette::ColorRole textRoleOn(QPalette::ColorRole backgroundRole) {
  switch (backgroundRole) {
    case QPalette::Window:
      return QPalette::WindowText;
    case QPalette::Button:
      return QPalette::ButtonText;
    case QPalette::Highlight:
      return QPalette::HighlightedText;
    default:
      return QPalette::Text;
  }
}

void setFixedBackground(QWidget* widget, const QColor& background,
                        std::initializer_list<QPalette::ColorRole> backgroundRoles) {
  // Starts from the widget's present palette, so roles not named here keep their colours.
  QPalette palette = widget->palette();
  const QColor text = readableTextOn(background);
  for (QPalette::ColorRole role : backgroundRoles) {
    palette.setColor(role, background);
    palette.setColor(textRoleOn(role), text);
  }
  widget->setPalette(palette);
}

}  // namespace platform
