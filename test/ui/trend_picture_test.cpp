// The trend picture the program writes without a window, opened as an
// image: one chart per measurement at the size the grid gives.

#include <gtest/gtest.h>

#include <QImage>
#include <QSet>

#include "support/history_fixture.h"

using TrendPicture = marlix::testing::HistoryCommandFixture;

TEST_F(TrendPicture, TrendPictureHasOneChartPerMeasurementAndShowsThem) {
    const QString png = dir.path() + "/trend.png";
    const Out o = run({"--trend", "--serial", "MY1", "--out", png});
    ASSERT_EQ(o.status, 0) << o.err.toStdString();
    QImage image(png);
    ASSERT_FALSE(image.isNull());
    // Three charts fill one row of three, 440 x 300 each, under a 40-pixel title.
    EXPECT_EQ(image.size(), QSize(1320, 340));
    // Not a blank page: the plots' lines, points, limit lines and text.
    QSet<QRgb> colours;
    qsizetype inked = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QRgb c = image.pixel(x, y);
            colours.insert(c);
            if (qGray(c) < 200) ++inked;
        }
    EXPECT_GT(colours.size(), 20);
    EXPECT_GT(inked, 2000);
    // Limit lines and values in their own colours.
    EXPECT_TRUE(colours.contains(qRgb(200, 40, 40)));
    EXPECT_TRUE(colours.contains(qRgb(30, 90, 180)));

    const QString svg = dir.path() + "/trend.svg";
    ASSERT_EQ(run({"--trend", "--serial", "MY1", "--out", svg}).status, 0);
    QFile file(svg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("<svg")) << text.left(200).toStdString();
    EXPECT_TRUE(text.contains("width=\"1320")) << text.left(400).toStdString();
    EXPECT_TRUE(text.contains("Receiver B pk-pk level"));
}

