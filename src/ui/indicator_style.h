#pragma once

// The layout gives its check boxes and option buttons the classic desktop's
// 13-pixel indicator with a narrow gap before the caption. The usual Qt
// styles draw a larger indicator further from its caption, which leaves too
// little of the twips width for the longer captions; this style keeps
// everything else of the application's style.

#include <QProxyStyle>

namespace marlix::ui {

class IndicatorStyle : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
};

}  // namespace marlix::ui
