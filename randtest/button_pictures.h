#pragma once
// The pictures of the start and stop buttons (24 x 24) and the window icon (32 x 32), drawn
// in the 16 standard colours.

#include <QPixmap>

namespace randtest {

QPixmap startPicture();  // a green triangle pointing right
QPixmap stopPicture();   // a red octagon with STOP in yellow
QPixmap iconPicture();   // a small bar chart

}  // namespace randtest
