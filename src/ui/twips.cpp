/*
 * Converts twips to pixels at a logical DPI and takes the frame-and-menu share out of an outer
 * height.
 */
#include "ui/twips.h"

#include <cmath>

namespace marlix::ui {

int TwipsToPixels(int twips, qreal logicalDpi) {
    // For example, 690 twips at 120 DPI gives 57.5, which lround rounds up to 58 pixels.
    return static_cast<int>(std::lround(twips * logicalDpi / kTwipsPerInch));
}

QRect TwipsRect(int left, int top, int width, int height, qreal logicalDpi) {
    return QRect(TwipsToPixels(left, logicalDpi), TwipsToPixels(top, logicalDpi),
                 TwipsToPixels(width, logicalDpi), TwipsToPixels(height, logicalDpi));
}

int ClientHeightTwips(int outerHeightTwips) { return outerHeightTwips - kFrameAndMenuTwips; }

}  // namespace marlix::ui
