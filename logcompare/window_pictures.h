#pragma once
// The pictures of the comparison window, drawn in code so the program needs no image files.

#include <QIcon>
#include <QPixmap>

namespace window_pictures {

constexpr int kToolPictureSize = 24;

QPixmap compareStart();  // a green triangle pointing right
QPixmap compareStop();   // a red octagonal sign reading STOP
QPixmap clearAll();      // a red cross with a brush
QPixmap floppyDisk();    // the Save button's picture
QIcon blueAmpersand();   // the window's icon

}  // namespace window_pictures
