#pragma once

// The window's layout is laid down in twips (1/1440 inch). Converting here,
// apart from any widget, keeps the arithmetic testable and lets the window
// follow the screen's logical DPI instead of assuming 96.

#include <QRect>

namespace marlix::ui {

inline constexpr int kTwipsPerInch = 1440;

// The outer height the model asks for includes the title bar and menu bar,
// as on the platform the layout was drawn for; 690 twips of it are taken by
// those, so 6150 outer twips give the 5460-twip client area of the normal view.
inline constexpr int kFrameAndMenuTwips = 690;

inline constexpr int kClientWidthTwips = 8895;

int TwipsToPixels(int twips, qreal logicalDpi);

// left, top, width and height in twips, each rounded on its own as the
// layout gives them, so that neighbouring controls keep their spacing.
QRect TwipsRect(int left, int top, int width, int height, qreal logicalDpi);

int ClientHeightTwips(int outerHeightTwips);

}  // namespace marlix::ui
