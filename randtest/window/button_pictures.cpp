/*
 * Draws the button icons and the window icon in code. The two button drawings are passed as
 * functions, with their grid size, to the icon maker, while the window icon is painted once into a
 * fixed image.
 */
#include "button_pictures.h"

#include <QFont>
#include <QImage>
#include <QPen>
#include <QPainter>
#include <QPolygon>

#include "painted_icon.h"

namespace randtest {
namespace {

constexpr int kGrid = 24;

void drawStart(QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing, false);
  // Width 0 makes a cosmetic pen: the outline stays one device pixel wide at any scale.
  painter.setPen(QPen(QColor(0, 128, 0), 0));
  painter.setBrush(QColor(0, 255, 0));
  painter.drawPolygon(QPolygon({QPoint(6, 3), QPoint(20, 12), QPoint(6, 21)}));
}

void drawStop(QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(QColor(128, 0, 0), 0));
  painter.setBrush(QColor(255, 0, 0));
  painter.drawPolygon(QPolygon({QPoint(7, 0), QPoint(16, 0), QPoint(23, 7), QPoint(23, 16),
                                QPoint(16, 23), QPoint(7, 23), QPoint(0, 16), QPoint(0, 7)}));
  QFont font("Liberation Sans");
  font.setPixelSize(8);
  font.setBold(true);
  painter.setFont(font);
  // Text takes the pen's colour, so the outline's dark red has to be replaced first.
  painter.setPen(QColor(255, 255, 0));
  painter.drawText(QRect(0, 0, kGrid, kGrid), Qt::AlignCenter, QStringLiteral("STOP"));
}

}  // namespace

QIcon startIcon() {
  return platform::paintedIcon(kGrid, drawStart);
}

QIcon stopIcon() {
  return platform::paintedIcon(kGrid, drawStop);
}

QPixmap iconPicture() {
  QImage picture(32, 32, QImage::Format_RGB32);
  picture.fill(QColor(255, 0, 0));
  QPainter painter(&picture);
  painter.fillRect(2, 2, 28, 28, QColor(0, 0, 255));
  const int heights[] = {20, 14, 24, 17, 22, 12, 19};
  for (int i = 0; i < 7; ++i) {
    // Bars stand on row 28: the first, 20 high, fills rows 9 to 28.
    painter.fillRect(3 + 4 * i, 29 - heights[i], 3, heights[i], QColor(255, 255, 0));
  }
  painter.end();
  return QPixmap::fromImage(picture);
}

}  // namespace randtest
