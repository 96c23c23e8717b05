// The four cell icons must be told apart by shape alone, not only by colour.

#include "ui/icons.h"

#include <gtest/gtest.h>

#include <QImage>

namespace marlix::ui {
namespace {

// What is left of an icon without its hue: per pixel, empty, light or dark.
QByteArray Silhouette(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    QByteArray shape;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            shape.append(c.alpha() < 128 ? ' ' : c.lightness() > 200 ? '+' : '#');
        }
    }
    return shape;
}

TEST(CellIcon, FourSixteenPixelIconsWithDistinctShapes) {
    const CellState states[] = {CellState::NotTested, CellState::PendingPass, CellState::Pass,
                                CellState::Fail};
    QList<QByteArray> shapes;
    for (CellState s : states) {
        const QPixmap icon = CellIcon(s);
        EXPECT_EQ(icon.size(), QSize(16, 16));
        shapes.append(Silhouette(icon));
    }
    for (int a = 0; a < 4; ++a) {
        for (int b = a + 1; b < 4; ++b) {
            // A handful of differing pixels would be lost on the screen.
            int differing = 0;
            for (int i = 0; i < shapes[a].size(); ++i) differing += shapes[a][i] != shapes[b][i];
            EXPECT_GE(differing, 12) << "states " << a << " and " << b;
        }
    }
}

}  // namespace
}  // namespace marlix::ui
