/*
 * Gives the application its desktop entry name and default window icon, and paints such an icon
 * from one design, laid out on a 64-unit square, at each of several sizes.
 */
#include "program_identity.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPixmap>

namespace platform {

void identifyWindows(const QIcon& icon) {
  QGuiApplication::setDesktopFileName(QStringLiteral("koven-") +
                                      QCoreApplication::applicationName());
  if (!icon.isNull()) QApplication::setWindowIcon(icon);
}

QIcon entryIcon(QColor background, const QString& mark, int markSize) {
  QIcon icon;
  for (const int size : {16, 24, 32, 48, 64, 128}) {
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // At 16 pixels the scale is 0.25: the 60-unit square becomes 15 pixels wide, and a mark of 40
    // comes out at 10.
    painter.scale(size / 64.0, size / 64.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(markSize);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(2, 2, 60, 60), Qt::AlignCenter, mark);
    // The painter must let go of the pixmap before the icon takes its copy.
    painter.end();
    icon.addPixmap(picture);
  }
  return icon;
}

}  // namespace platform
