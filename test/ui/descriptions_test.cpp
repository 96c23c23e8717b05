// The description and About windows: the fixed texts line by line, and the
// one description window that is reused until Close destroys it.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QPixmap>

#include "ui/about_window.h"
#include "ui/info_window.h"
#include "ui/test_descriptions.h"
#include "window_fixture.h"

namespace marlix::ui::testing {
namespace {

// One expected line count per test index, 0 through 7, in test order.
TEST(TestDescriptions, EachTestHasItsNumberOfLines) {
    const int counts[kTestCount] = {3, 7, 10, 10, 6, 12, 6, 9};
    for (int i = 0; i < kTestCount; ++i) EXPECT_EQ(TestDescription(i).size(), counts[i]) << i;
}

TEST(TestDescriptions, BlanksAndEmptyLinesAreKept) {
    // Tests 6 and 7 have a line of one blank where the others have empty lines.
    EXPECT_EQ(TestDescription(6)[4], QStringLiteral(" "));
    // Test 6's index 4 and test 7's index 3 hold a single blank, which is not the empty string the
    // checks below look for.
    EXPECT_EQ(TestDescription(7)[3], QStringLiteral(" "));
    // Tests 1 to 5 have at least one empty line, tests 0, 6 and 7 none, and test 3 ends on one.
    for (int i : {1, 2, 3, 4, 5}) EXPECT_TRUE(TestDescription(i).contains(QString())) << i;
    for (int i : {0, 6, 7}) EXPECT_FALSE(TestDescription(i).contains(QString())) << i;
    EXPECT_EQ(TestDescription(3).last(), QString());

    EXPECT_EQ(TestDescription(1)[5],
              QStringLiteral(" program from executing properly.  In this case, you will be "));
    EXPECT_EQ(TestDescription(3)[8],
              QStringLiteral(" performing a Receiver (Mixer) adjustment.  "));
    EXPECT_EQ(TestDescription(5)[11],
              QStringLiteral(" A Bandwidth of 1 KHz is used for all measurements. "));
    // Every non-empty line, the single-blank lines too, begins with a blank.
    for (int i = 0; i < kTestCount; ++i) {
        for (const QString& line : TestDescription(i)) {
            if (!line.isEmpty()) {
                EXPECT_TRUE(line.startsWith(QLatin1Char(' '))) << line.toStdString();
            }
        }
    }
}

TEST(TestDescriptions, TitleUsesTheFullTestName) {
    EXPECT_EQ(TestDescriptionTitle(4),
              QStringLiteral("Test Description for Src Attenuator (Ref=15dB)"));
    EXPECT_EQ(TestDescriptionTitle(7), QStringLiteral("Test Description for Swp Stability"));
}

class SecondaryWindowsTest : public WindowTest {
  protected:
    // Finds the one description window by object name; null when none exists.
    InfoWindow* info() { return window->findChild<InfoWindow*>(QStringLiteral("frmInfo")); }
    // Runs pending deferred deletions, so windows queued for deletion on close are gone before a
    // QPointer is checked.
    void deleteClosedWindows() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(SecondaryWindowsTest, DescriptionWindowIsReusedAndReplacesItsText) {
    emit model.infoRequested(1);
    InfoWindow* first = info();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->isModal());
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Marlix Info"));
    EXPECT_EQ(first->findChild<DescriptionArea*>("pic1")->lines(), TestDescription(1));

    emit model.infoRequested(5);
    // The same pointer after a second request shows the window is reused, with its lines and title
    // label replaced.
    ASSERT_EQ(info(), first);
    EXPECT_EQ(first->findChild<DescriptionArea*>("pic1")->lines(), TestDescription(5));
    EXPECT_EQ(first->findChild<QLabel*>("lblTitle")->text(),
              QStringLiteral("Test Description for Noise Floor"));
    EXPECT_TRUE(window->isEnabled()) << "the main window stays usable";
}

TEST_F(SecondaryWindowsTest, CloseDestroysTheDescriptionWindowAndTheNextRequestMakesAnother) {
    emit model.infoRequested(2);
    QPointer<InfoWindow> first = info();
    ASSERT_TRUE(first);
    first->findChild<QAbstractButton*>("cmdClose")->click();
    deleteClosedWindows();
    EXPECT_TRUE(first.isNull());

    // A fresh window is built for this request, titled for test 4.
    emit model.infoRequested(4);
    ASSERT_NE(info(), nullptr);
    EXPECT_TRUE(info()->isVisible());
    EXPECT_EQ(info()->findChild<QLabel*>("lblTitle")->text(),
              QStringLiteral("Test Description for Src Attenuator (Ref=15dB)"));
    EXPECT_FALSE(model.hasPending()) << "showing a description answers nothing";
}

TEST_F(SecondaryWindowsTest, EveryLineTakesOneLineOfTheTextArea) {
    struct Case {
        int test;
        QList<bool> inked;  // per line: is anything drawn there
    };
    // An empty line and a line of one blank both leave their line bare.
    const Case cases[] = {
        {3, {true, true, true, true, false, true, true, true, true, false}},
        {6, {true, true, true, true, false, true}},
    };
    // In test 3, indexes 4 and 9 are empty lines and stay bare; in test 6, index 4 is the single
    // blank and draws nothing either.
    for (const Case& c : cases) {
        emit model.infoRequested(c.test);
        auto* area = info()->findChild<DescriptionArea*>("pic1");
        const QImage image = area->grab().toImage();
        // The bottom right pixel is taken as the paper colour; a line counts as inked if any pixel
        // in its rect differs from it.
        const QRgb paper = image.pixel(area->width() - 1, area->height() - 1);
        ASSERT_EQ(area->lines().size(), c.inked.size());
        for (int i = 0; i < c.inked.size(); ++i) {
            const QRect line = area->lineRect(i);
            // Each line's rect must end inside the area, so every line is judged on pixels that
            // exist.
            ASSERT_LE(line.bottom(), area->height()) << "line " << i << " fits";
            bool ink = false;
            // The scan stops at the first differing pixel.
            for (int y = line.top(); y <= line.bottom() && !ink; ++y) {
                for (int x = 0; x < area->width() && !ink; ++x) ink = image.pixel(x, y) != paper;
            }
            EXPECT_EQ(ink, c.inked[i]) << "test " << c.test << " line " << i;
        }
    }
}

TEST_F(SecondaryWindowsTest, AboutIsApplicationModalWithoutANestedLoop) {
    emit model.aboutRequested();
    // Found by object name as a child of the main window.
    auto* about = window->findChild<AboutWindow*>(QStringLiteral("frmAbout"));
    ASSERT_NE(about, nullptr);
    // Reaching this line at all shows the box did not run its own event loop.
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(about->windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(about->findChild<QLabel*>("Label2")->text(),
              QStringLiteral("Revision:  A.06.40;  Jul 6, 2018"));
    EXPECT_TRUE(about->findChild<QLabel*>("Label1")->text().startsWith(" Operator's Check"));
    // The version stands where it fits whole and covers nothing else.
    const auto* version = about->findChild<QLabel*>("lblVersion");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(), QStringLiteral("Marlix " MARLIX_PROJECT_VERSION));
    // The version label lies inside the dialog, its text fits its width and height, and no other
    // direct child overlaps it.
    EXPECT_TRUE(about->rect().contains(version->geometry()));
    EXPECT_LE(version->fontMetrics().horizontalAdvance(version->text()), version->width());
    EXPECT_LE(version->fontMetrics().height(), version->height());
    for (const QWidget* other : about->findChildren<QWidget*>()) {
        if (other != version && other->parentWidget() == about) {
            EXPECT_FALSE(other->geometry().intersects(version->geometry())) << qPrintable(other->objectName());
        }
    }

    // Watched with a QPointer so the deletion after Close can be seen once deferred deletes run.
    QPointer<AboutWindow> shown = about;
    about->findChild<QAbstractButton*>("cmdClose")->click();
    deleteClosedWindows();
    EXPECT_TRUE(shown.isNull());
}

}  // namespace
}  // namespace marlix::ui::testing
