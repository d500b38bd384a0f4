/*
 * Draws the tool pictures and the window icon with QPainter. Each tool picture is a lambda of
 * drawing steps in 24-unit coordinates, handed through toolPicture to platform::paintedIcon, while
 * blueAmpersand paints its own pixmaps at fixed sizes. Later shapes cover earlier ones, so the
 * order of drawing calls matters.
 */
#include "window_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>

#include "painted_icon.h"

namespace window_pictures {
namespace {

QPixmap blank(int size) {
  QPixmap pixmap(size, size);
  // A new pixmap's contents are undefined until filled.
  pixmap.fill(Qt::transparent);
  return pixmap;
}

QIcon toolPicture(platform::PictureDrawing draw) {
  return platform::paintedIcon(kToolPictureSize, std::move(draw));
}

}  // namespace

QIcon compareStart() {
  return toolPicture([](QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 96, 0), 1.2));
    painter.setBrush(QColor(0, 176, 0));
    painter.drawPolygon(QPolygonF({QPointF(6, 3), QPointF(21, 12), QPointF(6, 21)}));
  });
}

QIcon compareStop() {
  return toolPicture([](QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    QPolygonF octagon;
    for (int k = 0; k < 8; ++k) {
      // Starting at half a 45-degree step gives the sign flat sides at top, bottom, left and
      // right. For k = 0 the corner is about (22.2, 16.2), for k = 1 about (16.2, 22.2).
      const double angle = (22.5 + 45.0 * k) * M_PI / 180.0;
      octagon << QPointF(12 + 11 * std::cos(angle), 12 + 11 * std::sin(angle));
    }
    painter.setPen(QPen(Qt::white, 1.0));
    painter.setBrush(QColor(208, 0, 0));
    painter.drawPolygon(octagon);
    QFont font(QStringLiteral("DejaVu Sans"));
    // Pixel size is measured in the painter's units, like the octagon, so the word keeps its
    // proportion to the sign.
    font.setPixelSize(6);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, QStringLiteral("STOP"));
  });
}

QIcon clearAll() {
  return toolPicture([](QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    // The brush: a brown handle and a yellow head, lying under the cross.
    painter.setPen(QPen(QColor(128, 64, 0), 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(19, 4), QPointF(12, 13));
    // Otherwise the head would be outlined with the handle's thick brown pen.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(232, 200, 48));
    painter.drawPolygon(QPolygonF({QPointF(9, 12), QPointF(14, 16), QPointF(9, 22), QPointF(3, 20)}));
    painter.setPen(QPen(QColor(216, 0, 0), 3.2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(4, 4), QPointF(15, 15));
    painter.drawLine(QPointF(15, 4), QPointF(4, 15));
  });
}

QIcon floppyDisk() {
  return toolPicture([](QPainter& painter) {
    painter.setPen(QColor(0, 0, 64));
    painter.setBrush(QColor(40, 40, 150));
    // The outline adds one unit to the given size: 17 from 3 covers 3 to 20. The fillRect below
    // has no outline and covers exactly 2 by 4.
    painter.drawRect(3, 3, 17, 17);
    painter.setBrush(QColor(200, 200, 200));
    painter.drawRect(7, 3, 9, 6);  // the shutter
    painter.fillRect(12, 4, 2, 4, QColor(40, 40, 150));
    painter.setBrush(Qt::white);
    painter.drawRect(6, 12, 11, 8);  // the label
  });
}

QIcon openFolder() {
  return toolPicture([](QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(120, 80, 0), 1.0));
    painter.setBrush(QColor(232, 184, 64));
    painter.drawPolygon(QPolygonF({QPointF(2, 6), QPointF(9, 6), QPointF(11, 8), QPointF(20, 8),
                                   QPointF(20, 20), QPointF(2, 20)}));
    painter.setBrush(QColor(252, 216, 112));
    // The front shares the back's bottom corners, but its top edge is shifted right, so the folder
    // looks open.
    painter.drawPolygon(QPolygonF({QPointF(5, 11), QPointF(23, 11), QPointF(20, 20),
                                   QPointF(2, 20)}));
  });
}

QIcon blueAmpersand() {
  QIcon icon;
  for (int size : {16, 32, 48}) {
    QPixmap pixmap = blank(size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(size);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0, 0, 255));
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("&"));
    // Painting must end before the icon takes the pixmap; the painter's destructor would run only
    // after addPixmap.
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace window_pictures
