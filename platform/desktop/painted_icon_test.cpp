// Icons drawn by code are drawn at the size and ratio they are shown at, not scaled up.

#include "painted_icon.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// A one-grid-cell black square at the top left of a 4-cell grid: its edge shows whether the
// picture was drawn at the ratio asked for (a sharp edge) or drawn small and stretched.
void drawCornerSquare(QPainter& painter) {
  painter.fillRect(QRectF(0, 0, 1, 1), Qt::black);
}

TEST(PaintedIcon, EveryRatioGetsAPixmapOfItsOwnPixels) {
  const QIcon icon = platform::paintedIcon(4, drawCornerSquare);
  for (const qreal ratio : {1.0, 1.5, 2.0, 3.0}) {
    const QPixmap pixmap = icon.pixmap(QSize(24, 24), ratio);
    EXPECT_EQ(pixmap.deviceIndependentSize().toSize(), QSize(24, 24)) << ratio;
    EXPECT_EQ(pixmap.size(), QSize(24, 24) * ratio) << ratio;
    const QImage image = pixmap.toImage();
    const int edge = static_cast<int>(6 * ratio);  // a quarter of the side, in device pixels
    EXPECT_EQ(image.pixelColor(edge - 1, edge - 1), QColor(Qt::black)) << ratio;
    EXPECT_EQ(image.pixelColor(edge, edge).alpha(), 0) << "no blur past the edge at " << ratio;
  }
}

TEST(PaintedIcon, APixmapIsThePictureAtThatSize) {
  const QPixmap pixmap = platform::paintedPixmap(4, drawCornerSquare, 8, 2.0);
  EXPECT_EQ(pixmap.size(), QSize(16, 16));
  EXPECT_EQ(pixmap.devicePixelRatio(), 2.0);
  EXPECT_EQ(pixmap.toImage().pixelColor(3, 3), QColor(Qt::black));
  EXPECT_EQ(pixmap.toImage().pixelColor(4, 4).alpha(), 0);
}

}  // namespace
