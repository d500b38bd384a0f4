/*
 * Turns a drawing callback into pixmaps by scaling the painter until the grid fills the device
 * pixels asked for. The icon engine passes Qt's requests to that one routine, and paintedPixmap()
 * calls it directly. The engine stores the callback and copies it into its clones, so whatever the
 * callback refers to must outlive the icons made from it.
 */
#include "painted_icon.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>
#include <cmath>

namespace platform {
namespace {

// The picture drawn on `pixels` × `pixels` device pixels, marked with the ratio it is shown at.
QPixmap drawnPixmap(int gridSize, const PictureDrawing& draw, int pixels, qreal devicePixelRatio) {
  // A size of zero or less still gives one pixel, since a painter cannot begin on a null pixmap.
  pixels = std::max(1, pixels);
  QPixmap picture(pixels, pixels);
  picture.fill(Qt::transparent);
  {
    QPainter painter(&picture);
    // With 24 pixels and a grid of 4 the scale is 6: one cell covers 6 × 6 pixels.
    painter.scale(static_cast<qreal>(pixels) / gridSize, static_cast<qreal>(pixels) / gridSize);
    draw(painter);
  }
  // Set after the drawing: a painter begun on a pixmap that already has a ratio would scale by it
  // a second time.
  picture.setDevicePixelRatio(devicePixelRatio);
  return picture;
}

// Asked for a pixmap of any size, it draws the picture at that size.
class PaintedIconEngine : public QIconEngine {
 public:
  PaintedIconEngine(int gridSize, PictureDrawing draw)
      : gridSize_(gridSize), draw_(std::move(draw)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
    // `rect` is in logical units: 16 × 16 at a ratio of 1.5 asks for 24 × 24 device pixels.
    painter->drawPixmap(rect, scaledPixmap(rect.size() * ratio, mode, state, ratio));
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return scaledPixmap(size, mode, state, 1.0);
  }

  // `size` is in device pixels already: QIcon::pixmap() multiplies it by the ratio.
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
    QPixmap picture = drawnPixmap(gridSize_, draw_, std::min(size.width(), size.height()), scale);
    // The style derives these two looks from the finished picture; Normal and Active show it as
    // drawn.
    if (mode == QIcon::Disabled || mode == QIcon::Selected) {
      QStyleOption option;
      option.palette = QApplication::palette();
      picture = QApplication::style()->generatedIconPixmap(mode, picture, &option);
    }
    return picture;
  }

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    const int side = std::min(size.width(), size.height());
    return {side, side};
  }

  QIconEngine* clone() const override { return new PaintedIconEngine(gridSize_, draw_); }
  QString key() const override { return QStringLiteral("kit.painted"); }

 private:
  int gridSize_;
  PictureDrawing draw_;
};

}  // namespace

QIcon paintedIcon(int gridSize, PictureDrawing draw) {
  return QIcon(new PaintedIconEngine(gridSize, std::move(draw)));
}

QPixmap paintedPixmap(int gridSize, const PictureDrawing& draw, int size, qreal devicePixelRatio) {
  // Rounded to whole pixels: 15 at a ratio of 1.5 is 22.5 and becomes 23.
  return drawnPixmap(gridSize, draw, static_cast<int>(std::lround(size * devicePixelRatio)),
                     devicePixelRatio);
}

}  // namespace platform
