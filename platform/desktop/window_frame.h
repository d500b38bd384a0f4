#pragma once
// Window sizes given as whole windows, frame and caption included, as the kit's windows were
// laid out: a 4-pixel sizing border on every side and a 19-pixel caption around the inside.
// Qt sizes a window by its inside.

#include <QSize>

namespace platform {

inline constexpr int WINDOW_BORDER = 4;
inline constexpr int WINDOW_CAPTION = 19;

constexpr QSize insideOfWholeWindow(int width, int height) {
  return {width - 2 * WINDOW_BORDER, height - 2 * WINDOW_BORDER - WINDOW_CAPTION};
}

}  // namespace platform
