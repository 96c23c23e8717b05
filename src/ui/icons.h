#pragma once

// Pictures the window draws itself, so that it ships no image files.

#include <QPixmap>

#include "app/window_model.h"

namespace marlix::ui {

inline constexpr int kCellIconSize = 16;

// One 16x16 icon per cell state. Each state has its own shape as well as its
// own colour (ring, half-filled ring, check mark, cross), so the grid reads
// the same to an operator who cannot tell red from green.
QPixmap CellIcon(CellState state);

// The decoration beside the configuration frame (148 by 38 pixels).
QPixmap BannerImage();

}  // namespace marlix::ui
