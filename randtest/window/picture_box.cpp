/*
 * Keeps an image and draws it centred in the widget at each repaint.
 */
#include "picture_box.h"

#include <QPainter>

namespace randtest {

PictureBox::PictureBox(const QImage& picture, QWidget* parent)
    : QWidget(parent), picture_(picture) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void PictureBox::setPicture(const QImage& picture) {
  // The deep copy allocates here, so a lack of memory shows at once as a null picture.
  picture_ = picture.copy();
  update();
}

void PictureBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPoint origin((width() - picture_.width()) / 2, (height() - picture_.height()) / 2);
  painter.drawImage(origin, picture_);
}

}  // namespace randtest
