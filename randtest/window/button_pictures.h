#pragma once
// The pictures of the start and stop buttons (drawn on a 24 x 24 grid at whatever size and
// screen ratio they are shown) and the window icon (32 x 32), in the 16 standard colours.

#include <QIcon>
#include <QPixmap>

namespace randtest {

QIcon startIcon();       // a green triangle pointing right
QIcon stopIcon();        // a red octagon with STOP in yellow
QPixmap iconPicture();   // a small bar chart

}  // namespace randtest
