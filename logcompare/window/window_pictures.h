#pragma once
// The pictures of the comparison window, drawn in code so the program needs no image files. The
// tool pictures are drawn on a 24 x 24 grid at whatever size and screen ratio they are shown.

#include <QIcon>

namespace window_pictures {

constexpr int kToolPictureSize = 24;

QIcon compareStart();   // a green triangle pointing right
QIcon compareStop();    // a red octagonal sign reading STOP
QIcon clearAll();       // a red cross with a brush
QIcon floppyDisk();     // the Save button's picture
QIcon openFolder();     // the Open button's picture: a yellow folder
QIcon blueAmpersand();  // the window's icon

}  // namespace window_pictures
