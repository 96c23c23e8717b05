/*
 * Paints the cell state icons and the banner at run time with QPainter. CellIcon starts from a
 * blank, transparent 16-pixel pixmap and draws one shape per state inside a shared disc rectangle,
 * using helpers for outlined and filled circles. BannerImage fills a fixed-size pixmap with a
 * gradient, a faint grid and a curve.
 */
#include "ui/icons.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace marlix::ui {

namespace {

const QColor kGrey(128, 128, 128);
const QColor kAmber(230, 160, 0);
const QColor kGreen(0, 150, 50);
const QColor kRed(210, 30, 30);

QPixmap BlankIcon() {
    QPixmap pixmap(kCellIconSize, kCellIconSize);
    // A new QPixmap's contents are undefined, so it is cleared to transparent before anything is
    // drawn on it.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// This is a 13-pixel circle inset 1.5 from each edge of the 16-pixel icon. A 2-pixel pen centred
// on its outline reaches from 0.5 to 15.5, so it stays inside the pixmap.
const QRectF kDisc(1.5, 1.5, 13, 13);

void DrawRing(QPainter& p, const QColor& colour) {
    p.setPen(QPen(colour, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(kDisc);
}

void DrawDisc(QPainter& p, const QColor& colour) {
    p.setPen(QPen(colour.darker(130), 1));
    p.setBrush(colour);
    p.drawEllipse(kDisc);
}

}  // namespace

QPixmap CellIcon(CellState state) {
    QPixmap pixmap = BlankIcon();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (state) {
        case CellState::NotTested:
            DrawRing(p, kGrey);
            break;
        case CellState::PendingPass: {
            DrawRing(p, kAmber);
            // Lower half filled: measured so far without a failure, not closed yet.
            QPainterPath half;
            // The path starts at the disc's left middle. arcTo from 180 degrees, sweeping +180
            // (Qt's counter-clockwise), passes through the bottom to the right middle.
            // closeSubpath then returns along the diameter, which leaves the lower half filled.
            half.moveTo(kDisc.left(), kDisc.center().y());
            half.arcTo(kDisc, 180, 180);
            half.closeSubpath();
            p.setPen(Qt::NoPen);
            p.setBrush(kAmber);
            p.drawPath(half);
            break;
        }
        case CellState::Pass: {
            DrawDisc(p, kGreen);
            p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const QPointF tick[] = {{4.5, 8.5}, {7, 11}, {11.5, 5}};
            p.drawPolyline(tick, 3);
            break;
        }
        case CellState::Fail:
            DrawDisc(p, kRed);
            p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(5, 5), QPointF(11, 11));
            p.drawLine(QPointF(11, 5), QPointF(5, 11));
            break;
    }
    return pixmap;
}

QPixmap BannerImage() {
    QPixmap pixmap(148, 38);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 38);
    sky.setColorAt(0, QColor(20, 40, 90));
    sky.setColorAt(1, QColor(60, 110, 170));
    p.fillRect(pixmap.rect(), sky);
    p.setPen(QPen(QColor(255, 255, 255, 60), 1));
    for (int x = 14; x < 148; x += 15) p.drawLine(x, 2, x, 36);
    for (int y = 7; y < 38; y += 8) p.drawLine(2, y, 146, y);
    // A swept response: flat passband with a little ripple, rolling off at the top end.
    QPainterPath trace;
    trace.moveTo(4, 20);
    trace.cubicTo(30, 14, 45, 24, 70, 18);
    trace.cubicTo(95, 13, 105, 22, 120, 19);
    trace.cubicTo(132, 17, 138, 30, 144, 34);
    p.setPen(QPen(QColor(255, 230, 90), 2));
    p.drawPath(trace);
    return pixmap;
}

}  // namespace marlix::ui
