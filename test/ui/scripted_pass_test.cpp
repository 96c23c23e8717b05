// A whole pass through the window: the operator clicks Begin, Pause and
// Continue, and the window shows the run's cells and colours as it goes.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include "app/program.h"
#include "support/session_fixture.h"
#include "ui/icons.h"
#include "ui/main_window.h"

using namespace marlix;

namespace {

// Reads the background a widget paints from its palette's Window role.
QColor background(QWidget* w) { return w->palette().color(QPalette::Window); }

// A cell is recognised by comparing its pixels with CellIcon's for the state.
bool showsIcon(QLabel* cell, CellState state) {
    return cell->pixmap().toImage() == ui::CellIcon(state).toImage();
}

}  // namespace

// RunProgram runs the whole pass before it returns, and the operator's clicks reach it through
// zero-delay timers that fire whenever pending events are processed during the run. Each handler
// below answers one prompt or status: Begin at the ready prompt, Pause at Port 1, Continue at each
// wait, Exit at the end and Ok for the failure box.
TEST(ScriptedPass, ClicksDriveARunAndTheWindowFollowsIt) {
    // One node out of its limits makes the System test fail.
    marlix::testing::SessionFixture f(R"({"abus": [32768,1.5,49100,1.8,13.0,1.5,40,0.5,1.2,40,22.5,15,-4.2,5.4,-6.5,-15,1.2,3.3,24.5,16.3,-5.1,6.2,-7.5,-16.4]})");
    QString error;
    // Any error is recorded, and a modal box left by it is closed on the next event pass so the
    // run does not stall waiting for someone to dismiss it.
    QObject::connect(&f.window, &WindowModel::errorShown, [&](const QString& d) {
        error = d;
        QTimer::singleShot(0, [] {
            if (QWidget* box = QApplication::activeModalWidget()) box->close();
        });
    });
    ui::MainWindow window(f.window);
    window.show();
    // Each time the fixture's clock reports events, Qt's pending events run, which lets the queued
    // clicks and repaints happen inside RunProgram.
    f.clock.onEvents([] { QCoreApplication::processEvents(); });

    auto button = [&](const char* name) { return window.findChild<QAbstractButton*>(name); };
    auto label = [&](const QString& name) { return window.findChild<QLabel*>(name); };
    QLabel* prompt = label("lblPrompt");
    ASSERT_NE(prompt, nullptr);
    ASSERT_NE(button("cmdBegin"), nullptr);

    // A zero-delay timer puts each check and click after the model's signal has returned, instead
    // of re-entering the model from inside its own emission.
    auto later = [](std::function<void()> f) { QTimer::singleShot(0, f); };
    QColor failureColour;
    bool systemFailedWhileRunning = false, pausedAtPort1 = false, onlyContinueAtPort2 = false;
    QObject::connect(&f.window, &WindowModel::statusShown, [&](const QString& text) {
        if (text == "Checking Port 1") {
            later([&] {
                pausedAtPort1 = button("cmdPause")->isVisible();
                button("cmdPause")->click();
            });
        }
    });
    QObject::connect(&f.window, &WindowModel::promptShown, [&](const QString& text) {
        if (text.endsWith("Select 'Begin' when ready.")) {
            later([&] { button("cmdBegin")->click(); });
        } else if (text.startsWith("===>>> ") && !failureColour.isValid()) {
            later([&] {
                failureColour = background(prompt);
                systemFailedWhileRunning = showsIcon(label("imgResults(0)"), CellState::Fail) &&
                                           showsIcon(label("imgResults(3)"), CellState::NotTested);
            });
        } else if (text.startsWith("Connect Short or Open to Port 2")) {
            later([&] {
                onlyContinueAtPort2 =
                    button("cmdContinue")->isVisible() && !button("cmdPause")->isVisible();
                button("cmdContinue")->click();
            });
        } else if (text.endsWith("Click 'Continue' when ready.")) {
            later([&] { button("cmdContinue")->click(); });
        } else if (text.startsWith("Operator's Check is complete, but")) {
            later([&] { button("cmdExit")->click(); });
        }
    });
    QObject::connect(&f.window, &WindowModel::messageBoxShown, [&](const MessageBox&) {
        f.post(ActionKind::Ok);  // the failure box
    });

    // RunProgram returns 1 for this failing run, against 0 for the passing one below.
    EXPECT_EQ(RunProgram(*f.session, QString()), 1);
    EXPECT_EQ(error, QString());
    EXPECT_TRUE(systemFailedWhileRunning);
    EXPECT_TRUE(pausedAtPort1);
    EXPECT_TRUE(onlyContinueAtPort2);
    EXPECT_EQ(failureColour, QColor(255, 160, 160));
    EXPECT_EQ(background(prompt), QColor(255, 128, 128));
    EXPECT_EQ(label("lblStatus")->text(), QStringLiteral("Marlix Failed!"));
    EXPECT_EQ(background(label("lblStatus")), QColor(255, 32, 32));
    EXPECT_TRUE(showsIcon(label("imgResults(0)"), CellState::Fail));
    for (int i = 1; i <= 7; ++i) EXPECT_TRUE(showsIcon(label(QString("imgResults(%1)").arg(i)), CellState::Pass)) << i;
    EXPECT_TRUE(button("cmdBegin")->isVisible());
    EXPECT_TRUE(button("cmdView")->isVisible());
    EXPECT_FALSE(button("cmdPause")->isVisible());
}

TEST(ScriptedPass, AClickWhereContinueShowsContinuesAManualPass) {
    // A healthy 2-port analyzer; the operator attaches the standards port by port.
    marlix::testing::SessionFixture f;
    QStringList errors;
    QObject::connect(&f.window, &WindowModel::errorShown, [&](const QString& d) {
        errors << d;
        QTimer::singleShot(0, [] {
            if (QWidget* box = QApplication::activeModalWidget()) box->close();
        });
    });
    ui::MainWindow window(f.window);
    window.show();
    f.clock.onEvents([] { QCoreApplication::processEvents(); });

    // What a person clicks is whatever the window shows at that place: the
    // control under the centre of the named button's area.
    QWidget* client = window.centralWidget();
    QString clickedAtContinue;
    // A click lands on whatever widget lies under the centre of the named control's rectangle in
    // the client and records that widget's name. The test therefore exercises the stacking of
    // Continue over Pause instead of clicking a button directly.
    auto clickWhereShown = [&](const char* name, QString* hit = nullptr) {
        auto* placed = window.findChild<QWidget*>(name);
        ASSERT_NE(placed, nullptr) << name;
        const QPoint centre = placed->geometry().center();
        QWidget* under = client->childAt(centre);
        ASSERT_NE(under, nullptr) << name;
        if (hit) *hit = under->objectName();
        QTest::mouseClick(under, Qt::LeftButton, Qt::NoModifier, under->mapFrom(client, centre));
    };
    auto later = [](std::function<void()> f) { QTimer::singleShot(0, f); };
    QObject::connect(&f.window, &WindowModel::promptShown, [&](const QString& text) {
        if (text.endsWith("Select 'Begin' when ready.")) {
            later([&] { clickWhereShown("cmdBegin"); });
        } else if (text.startsWith("Connect Short or Open to Port 2")) {
            later([&] { clickWhereShown("cmdContinue", &clickedAtContinue); });
        } else if (text.startsWith("Operator's Check is complete")) {
            later([&] { clickWhereShown("cmdExit"); });
        }
    });

    EXPECT_EQ(RunProgram(*f.session, QString()), 0);
    EXPECT_EQ(errors, QStringList());
    // Seeing cmdContinue proves that at the port-2 wait the click reached Continue, not Pause
    // hidden in the same place.
    EXPECT_EQ(clickedAtContinue, QStringLiteral("cmdContinue"));
    EXPECT_EQ(window.findChild<QLabel*>("lblStatus")->text(), QStringLiteral("Marlix Passed"));
    EXPECT_EQ(f.logLines().last(), QStringLiteral("[MARLIX RESULT] PASS"));
}
