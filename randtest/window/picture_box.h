#pragma once
// A picture control: shows its own bitmap, centred, and repaints only when asked to.

#include <QImage>
#include <QWidget>

namespace randtest {

class PictureBox : public QWidget {
  Q_OBJECT

 public:
  PictureBox(const QImage& picture, QWidget* parent);

  QImage& picture() { return picture_; }
  const QImage& picture() const { return picture_; }
  void setPicture(const QImage& picture);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
};

}  // namespace randtest
