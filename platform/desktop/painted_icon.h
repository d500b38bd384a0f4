#pragma once
// Pictures drawn by code, as icons that draw them afresh at every size and device pixel ratio
// they are shown at: sharp at 1.5x and 2x, never a small pixmap scaled up.

#include <QIcon>
#include <QPixmap>
#include <functional>

class QPainter;

namespace platform {

// Draws a picture on a square grid of the size given to paintedIcon(); the painter is scaled
// so that the grid fills whatever is being drawn.
using PictureDrawing = std::function<void(QPainter&)>;

QIcon paintedIcon(int gridSize, PictureDrawing draw);

// The picture as a pixmap of `size` device-independent pixels at `devicePixelRatio`.
QPixmap paintedPixmap(int gridSize, const PictureDrawing& draw, int size,
                      qreal devicePixelRatio = 1.0);

}  // namespace platform
