// Contrast figures against the WCAG's own examples, and fixed backgrounds that stay legible on a
// dark desktop.

#include "fixed_colours.h"

#include <QLineEdit>
#include <gtest/gtest.h>

#include "access_checks.h"

namespace {

// Full green has luminance 0.7152, so against white the ratio is 1.05 / 0.7652, about 1.37. The
// tolerance of 0.01 allows for the two decimals of the table.
TEST(FixedColours, ContrastRatiosMatchTheWcagFigures) {
  struct Case {
    QColor first, second;
    double ratio;
  };
  const Case cases[] = {
      {Qt::black, Qt::white, 21.0},
      {Qt::white, Qt::white, 1.0},
      {QColor(118, 118, 118), Qt::white, 4.54},  // the lightest grey that passes on white
      {QColor(0, 255, 0), Qt::white, 1.37},
      {QColor(255, 0, 0), Qt::black, 5.25},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(platform::contrastRatio(c.first, c.second), c.ratio, 0.01) << c.first.name().toStdString();
    EXPECT_NEAR(platform::contrastRatio(c.second, c.first), c.ratio, 0.01) << "either order";
  }
}

// Starts from a dark desktop's palette, so a text role left unset would show up as poor contrast.
TEST(FixedColours, TextOnAFixedBackgroundReadsWhateverThePalette) {
  const QColor backgrounds[] = {QColor(0, 255, 0),     QColor(192, 192, 192),
                                QColor(166, 202, 240), QColor(255, 0, 0),
                                QColor(0, 0, 128),     QColor(200, 40, 40)};
  for (const QColor& background : backgrounds) {
    QLineEdit field;
    field.setPalette(platform::darkDesktopPalette());
    platform::setFixedBackground(&field, background, {QPalette::Base, QPalette::Button});
    // The limit of 4.5 can be met on any background: its ratios to black and to white multiply to
    // 21, so the larger is at least the root of 21, about 4.58. Full red, for instance, has 5.25
    // with black and 4.0 with white.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
      EXPECT_GE(platform::contrastRatio(field.palette().color(group, QPalette::Text),
                                        field.palette().color(group, QPalette::Base)),
                4.5)
          << background.name().toStdString();
    }
    EXPECT_EQ(field.palette().color(QPalette::ButtonText),
              platform::readableTextOn(background));
    EXPECT_TRUE(platform::illegibleColours(&field).isEmpty());
  }
}

// Shows that illegibleColours does report a clash, without which the empty result expected in the
// test above would prove little.
TEST(FixedColours, TheCheckFindsALightBackgroundLeftWithTheThemesText) {
  QLineEdit field;
  field.setPalette(platform::darkDesktopPalette());
  QPalette palette = field.palette();
  palette.setColor(QPalette::Base, QColor(192, 192, 192));  // the text left to the theme
  field.setPalette(palette);
  EXPECT_EQ(platform::illegibleColours(&field).size(), 1);
}

}  // namespace
