// The trend picture the program writes without a window, opened as an
// image: one chart per measurement at the size the grid gives.

#include <gtest/gtest.h>

#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>

#include "app/history_commands.h"
#include "support/history_fixture.h"
#include "ui/trend_charts.h"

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
    // The title says what the order means.
    EXPECT_TRUE(text.contains("closest to its limit"));
}


// The Trend window as the menu opens it: inside the screen, named for its
// instrument, closed from the keyboard.
TEST_F(TrendPicture, TrendWindowFitsTheScreenAndClosesFromTheKeyboard) {
    const marlix::TrendReport report = marlix::LoadTrends(
        dir.path() + "/Service/Results/T4412A_MY1/" + marlix::kHistoryFileName, "MY1");
    ASSERT_EQ(report.passes, 4);
    EXPECT_EQ(report.instrument, "T4412A MY1");
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        QPointer<marlix::ui::TrendWindow> window =
            new marlix::ui::TrendWindow(report.trends, report.instrument, "caption");
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        EXPECT_EQ(window->windowTitle(), "Trend: T4412A MY1");
        const QRect free = window->screen()->availableGeometry();
        EXPECT_TRUE(free.contains(window->frameGeometry()))
            << window->frameGeometry().width() << "x" << window->frameGeometry().height() << " on "
            << free.width() << "x" << free.height();
        // As many columns as fit: no sideways scrolling.
        QTest::qWait(0);
        const auto* scroll = window->findChild<QScrollArea*>();
        ASSERT_TRUE(scroll);
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
        QTest::keySequence(window, keys);
        QTest::qWait(0);
        EXPECT_TRUE(!window || !window->isVisible()) << keys.toString().toStdString();
        delete window;
    }
}
