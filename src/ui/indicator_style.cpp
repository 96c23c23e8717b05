/*
 * Overrides only the indicator size and caption gap metrics, scaling their 96-dpi pixel values by
 * the widget's logical DPI. Every other metric goes to the wrapped style.
 */
#include "ui/indicator_style.h"

#include <QWidget>

namespace marlix::ui {

namespace {

constexpr int kIndicatorPixels = 13;  // at 96 dpi
constexpr int kCaptionGapPixels = 2;

}  // namespace

int IndicatorStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                                const QWidget* widget) const {
    // At 144 dpi the scale is 1.5, so the indicator is qRound(19.5) = 20 pixels and the gap is 3.
    // With no widget, the 96-dpi values are used unchanged.
    const qreal scale = widget ? widget->logicalDpiY() / 96.0 : 1.0;
    switch (metric) {
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
        case PM_ExclusiveIndicatorWidth:
        case PM_ExclusiveIndicatorHeight:
            return qRound(kIndicatorPixels * scale);
        case PM_CheckBoxLabelSpacing:
        case PM_RadioButtonLabelSpacing:
            return qRound(kCaptionGapPixels * scale);
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

}  // namespace marlix::ui
