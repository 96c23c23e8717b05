// Every caption, measured with the font its control actually gets on this
// machine, fits the place the twips layout gives that control: a wider
// stand-in font than the layout's clips captions at their right edge.

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>

#include "window_fixture.h"

namespace marlix::ui::testing {
namespace {

QString Shown(QString text) {
    // A single & marks the shortcut letter and takes no room; && shows one.
    return text.replace(QStringLiteral("&&"), QStringLiteral("\x01"))
        .remove(QLatin1Char('&'))
        .replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

// The room the caption has inside its control, and whether it may wrap.
struct Room {
    QRect rect;
    bool wraps = false;
};

Room RoomFor(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w)) {
        const int margin = label->margin();
        return {label->contentsRect().adjusted(margin, margin, -margin, -margin),
                label->wordWrap()};
    }
    if (auto* check = qobject_cast<QCheckBox*>(w)) {
        QStyleOptionButton option;
        option.initFrom(check);
        option.text = check->text();
        const QRect text = w->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, w);
        // The window's check boxes wrap from one and a half lines of height up.
        const bool wraps = 2 * w->height() >= 3 * w->fontMetrics().lineSpacing();
        return {QRect(text.left(), 0, w->width() - text.left(), w->height()), wraps};
    }
    if (auto* radio = qobject_cast<QRadioButton*>(w)) {
        QStyleOptionButton option;
        option.initFrom(radio);
        option.text = radio->text();
        const QRect text = w->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, w);
        return {QRect(text.left(), 0, w->width() - text.left(), w->height()), false};
    }
    if (qobject_cast<QPushButton*>(w)) {
        const int margin = w->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, w);
        return {w->rect().adjusted(margin / 2, 0, -margin / 2, 0), false};
    }
    if (qobject_cast<QGroupBox*>(w)) {
        // The title sits on the frame's top edge, indented from its corner.
        return {w->rect().adjusted(8, 0, -8, 0), false};
    }
    return {};
}

class CaptionsFitTest : public WindowTest {};

TEST_F(CaptionsFitTest, EveryCaptionFitsItsControlInTheFontUsed) {
    changeModel([](WindowState& s) { s.outerHeightTwips = 7260; });  // the loop controls too
    int measured = 0;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        const QString caption = Shown(CaptionOf(w));
        if (caption.isEmpty() || qobject_cast<QLineEdit*>(w)) continue;
        const Room room = RoomFor(w);
        ASSERT_TRUE(room.rect.isValid()) << w->objectName().toStdString();
        const QFont font = w->font();
        const QFontMetrics metrics(font);
        QSize needed(metrics.horizontalAdvance(caption), metrics.height());
        if (room.wraps) {
            // A wrapped caption set from the bottom up may lose the blank
            // between the font's ascent and its tallest letter in it.
            const int blankAbove = metrics.ascent() + metrics.tightBoundingRect(caption).top();
            needed = metrics
                         .boundingRect(room.rect, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                                       caption)
                         .size() -
                     QSize(0, std::max(0, blankAbove));
        }
        EXPECT_LE(needed.width(), room.rect.width())
            << w->objectName().toStdString() << " \"" << caption.toStdString() << "\" in "
            << QFontInfo(font).family().toStdString();
        EXPECT_LE(needed.height(), room.rect.height())
            << w->objectName().toStdString() << " \"" << caption.toStdString() << "\" in "
            << QFontInfo(font).family().toStdString();
        ++measured;
    }
    EXPECT_GE(measured, 30) << "the window's captions were not found";
}

TEST_F(CaptionsFitTest, TheLayoutsSansFaceIsTheOneUsed) {
    // The layout's faces are met by their metric-compatible stand-in, not by
    // whatever wider face the system picks for an unknown name.
    for (const char* name : {"optPrompt(0)", "lblModel", "Label13", "lblStatus", "Label14"}) {
        EXPECT_EQ(QFontInfo(find(QString::fromLatin1(name))->font()).family().toStdString(),
                  "Liberation Sans")
            << name;
    }
}

}  // namespace
}  // namespace marlix::ui::testing
