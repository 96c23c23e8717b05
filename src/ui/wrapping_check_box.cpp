#include "ui/wrapping_check_box.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace marlix::ui {

void WrappingCheckBox::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);

    QStyleOptionButton indicator = option;
    indicator.rect = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    indicator.rect.moveTop((height() - indicator.rect.height()) / 2);
    p.drawPrimitive(QStyle::PE_IndicatorCheckBox, indicator);

    QRect text = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
    text.setTop(0);
    text.setBottom(height() - 1);
    // A box one line high keeps its caption on that line, cut off at the
    // edge; from one and a half lines up it wraps, as the layout intends.
    const bool roomForTwoLines = 2 * height() >= 3 * fontMetrics().lineSpacing();
    int flags = Qt::AlignLeft | Qt::TextShowMnemonic | (roomForTwoLines ? Qt::TextWordWrap : 0);
    // Two lines may need a pixel more than the box has; that pixel is the
    // blank above the letters, so such a caption is set from the bottom up.
    const bool taller =
        fontMetrics().boundingRect(text, flags, option.text).height() > text.height();
    flags |= taller ? Qt::AlignBottom : Qt::AlignVCenter;
    p.drawItemText(text, flags, option.palette, isEnabled(), option.text, QPalette::WindowText);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = style()->itemTextRect(fontMetrics(), text, flags, isEnabled(), option.text);
        p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

bool WrappingCheckBox::hitButton(const QPoint& pos) const { return rect().contains(pos); }

}  // namespace marlix::ui
