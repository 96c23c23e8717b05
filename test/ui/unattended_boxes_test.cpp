// A run that ends by itself may have nobody in front of it: its boxes answer
// themselves after a minute with the answer that changes nothing, counting
// down in their own text. A person may answer first; runs a person started
// keep their boxes open until answered.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>
#include <QTest>

#include "app/program.h"
#include "support/session_fixture.h"
#include "ui/main_window.h"

using namespace marlix;

namespace {

// The description here is what the test expects as the only reported error and as the opening of
// the box text.
const char kFault[] = R"({"faults": [{"operation": "Channel.SetIfBandwidth", "call": 1,
                                      "description": "Channel 1 does not exist"}]})";
// The cases and the checks at the end compare profile pointers against kFault, so every case must
// point at one of these two arrays and not at an equal copy.
const char kPowerLimit[] = R"({"powerLimits": [{"enabled": true, "level": 10}]})";

// Times are fixture clock milliseconds counted from when the box is shown. Status is what
// RunProgram should return, boxOpenMs the expected time from shown to closed, countsDown whether
// the box text carries the countdown sentence, and limitsSwitchedOff whether the journal should
// record the limit being disabled.
struct Case {
    const char* what;
    const char* commandLine;
    const char* profile;
    qint64 answerAfterMs;  // -1: nobody answers
    QMessageBox::StandardButton answer;
    int status;
    qint64 boxOpenMs;
    bool countsDown;
    bool limitsSwitchedOff;
};

// For example, "error, OK before time" clicks OK at 10000 ms, so the box stays open 10000 ms.
// "Limit, nobody there" closes by itself at 60000 ms with No and status 3. Answering Yes gives
// status 0 and switches the limits off.
const Case kCases[] = {
    {"error, nobody there", "/AUTO /EXIT", kFault, -1, QMessageBox::NoButton, 2, 60000, true, false},
    {"error, OK before time", "/AUTO /EXIT", kFault, 10000, QMessageBox::Ok, 2, 10000, true, false},
    {"error, /AUTO alone", "/AUTO", kFault, -1, QMessageBox::NoButton, 2, 60000, true, false},
    {"error, /AUTO1 waits", "/AUTO1", kFault, 90000, QMessageBox::Ok, 2, 90000, false, false},
    {"limit, nobody there", "/AUTO", kPowerLimit, -1, QMessageBox::NoButton, 3, 60000, true, false},
    {"limit, Yes before time", "/AUTO", kPowerLimit, 5000, QMessageBox::Yes, 0, 5000, true, true},
    {"limit, /AUTO1 /EXIT", "/AUTO1 /EXIT", kPowerLimit, -1, QMessageBox::NoButton, 3, 60000, true,
     false},
    {"limit, /AUTO1 waits", "/AUTO1", kPowerLimit, 120000, QMessageBox::Yes, 0, 120000, false, true},
};

TEST(UnattendedBoxes, AnswerThemselvesOnlyWhereTheRunEndsByItself) {
    // Each case builds its own fixture and window, so no clock, journal or box state carries over
    // from the case before.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        marlix::testing::SessionFixture f(c.profile);
        ui::MainWindow window(f.window);
        window.show();
        // Pending Qt events are processed from the fixture clock's hook, so the shown window can
        // update and take clicks as simulated time passes.
        f.clock.onEvents([] { QCoreApplication::processEvents(); });

        QStringList errors, texts;
        qint64 shownAt = -1, closedAt = -1;
        // A text is added only when it differs from the last one seen. Repeated change
        // notifications therefore add nothing, while each countdown step that rewrites the text
        // adds one entry.
        const auto seeBox = [&] {
            if (auto* box = window.findChild<QMessageBox*>("messageBox"); box && box->isVisible()) {
                if (texts.isEmpty() || texts.last() != box->text()) texts << box->text();
            }
        };
        QObject::connect(&f.window, &WindowModel::errorShown, [&](const QString& d) { errors << d; });
        QObject::connect(&f.window, &WindowModel::messageBoxShown, [&](const MessageBox&) {
            shownAt = f.clock.nowMs();
            seeBox();  // the window opened it just before
            if (c.answerAfterMs < 0) return;
            // The click is scheduled on the fixture clock and looks the box up again when it
            // fires, because the box may have changed since it was shown.
            f.clock.at(shownAt + c.answerAfterMs, [&] {
                auto* box = window.findChild<QMessageBox*>("messageBox");
                ASSERT_NE(box, nullptr);
                QTest::mouseClick(box->button(c.answer), Qt::LeftButton);
            });
        });
        QObject::connect(&f.window, &WindowModel::changed, [&] {
            seeBox();
            // Only the first change after the box was shown that leaves no box in the state sets
            // closedAt.
            if (shownAt >= 0 && closedAt < 0 && !f.window.state().box) closedAt = f.clock.nowMs();
        });
        // A run a person started ends when the person is done with it.
        if (QString(c.commandLine) == "/AUTO1") {
            f.clock.at(3600000, [&] { f.post(ActionKind::Exit); });
        }

        EXPECT_EQ(RunProgram(*f.session, c.commandLine), c.status);
        ASSERT_GE(shownAt, 0);
        // With nobody answering, the box closes itself at 60000 ms. With a click, it closes at the
        // click time, for example 120000 ms in "limit, /AUTO1 waits".
        EXPECT_EQ(closedAt - shownAt, c.boxOpenMs);
        ASSERT_FALSE(texts.isEmpty());
        const QString safe = c.profile == kFault ? "OK" : "No";
        if (c.countsDown) {
            EXPECT_TRUE(texts.first().endsWith("\n\nThis box closes itself in 60 s with the answer " + safe + "."))
                << qPrintable(texts.first());
            // At least one countdown step must have been seen: the first text with 60 s turned
            // into 59 s.
            EXPECT_TRUE(texts.contains(QString(texts.first()).replace("60 s", "59 s")));
        } else {
            EXPECT_EQ(texts.filter("closes itself").size(), 0) << qPrintable(texts.join('|'));
        }
        if (c.profile == kFault) {
            EXPECT_EQ(errors, QStringList{"Channel 1 does not exist"});
            EXPECT_TRUE(texts.first().startsWith("Channel 1 does not exist"));
        } else {
            EXPECT_TRUE(errors.isEmpty());
        }
        // Only the two cases answered with Yes should disable the power limit on port 1.
        EXPECT_EQ(!f.journalWith("SetPortPowerLimitEnabled(1, false)").isEmpty(),
                  c.limitsSwitchedOff);
    }
}

}  // namespace
