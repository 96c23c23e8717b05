// The window shows what the model holds, and showing it posts nothing back.

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>

#include "ui/icons.h"
#include "window_fixture.h"

namespace marlix::ui::testing {
namespace {

// back reads a named control's Window-role background, shown whether it is visible (in Qt only
// when its ancestors are too), and checked the state of a button.
class RenderTest : public WindowTest {
  protected:
    QColor back(const char* name) {
        return find(QString::fromLatin1(name))->palette().color(QPalette::Window);
    }
    bool shown(const char* name) { return find(QString::fromLatin1(name))->isVisible(); }
    bool checked(const char* name) {
        return find<QAbstractButton>(QString::fromLatin1(name))->isChecked();
    }
};

// Each of the four states appears at two different indexes, so a cell bound to the wrong index or
// state shows the wrong icon; icons are compared pixel by pixel through QImage.
TEST_F(RenderTest, CellsShowTheirStatesIcon) {
    const std::array<CellState, 8> cells = {
        CellState::Pass,        CellState::Fail,      CellState::PendingPass, CellState::NotTested,
        CellState::PendingPass, CellState::NotTested, CellState::Fail,        CellState::Pass,
    };
    changeModel([&](WindowState& s) { s.cells = cells; });
    for (int i = 0; i < 8; ++i) {
        const QImage shownIcon =
            find<QLabel>(QStringLiteral("imgResults(%1)").arg(i))->pixmap().toImage();
        EXPECT_EQ(shownIcon, CellIcon(cells[i]).toImage()) << "cell " << i;
    }
    // The legend keeps its templates whatever the cells show.
    EXPECT_EQ(find<QLabel>("imgGrey")->pixmap().toImage(),
              CellIcon(CellState::NotTested).toImage());
    EXPECT_EQ(find<QLabel>("imgFail")->pixmap().toImage(), CellIcon(CellState::Fail).toImage());
}

// The model's colour names must come out as these exact backgrounds on the prompt and status
// labels, and the status shows because statusVisible is set.
TEST_F(RenderTest, PromptAndStatusFollowTheModel) {
    changeModel([](WindowState& s) {
        s.prompt = QStringLiteral("===>>> Port 1 failed\nsecond line");
        s.promptColour = colours::PromptFailure;
        s.status = QStringLiteral("Checking Port 2");
        s.statusVisible = true;
        s.statusColour = colours::StatusFailed;
    });
    EXPECT_EQ(find<QLabel>("lblPrompt")->text(),
              QStringLiteral("===>>> Port 1 failed\nsecond line"));
    EXPECT_EQ(back("lblPrompt"), QColor(255, 160, 160));
    EXPECT_TRUE(shown("lblStatus"));
    EXPECT_EQ(find<QLabel>("lblStatus")->text(), QStringLiteral("Checking Port 2"));
    EXPECT_EQ(back("lblStatus"), QColor(255, 32, 32));

    // Markup in a prompt is shown as typed.
    model.showPrompt(QStringLiteral("<b>limit</b> & more"));
    // PlainText keeps QLabel from reading the tags and the ampersand as rich text, so the prompt
    // shows the characters as sent.
    EXPECT_EQ(find<QLabel>("lblPrompt")->textFormat(), Qt::PlainText);
    EXPECT_EQ(find<QLabel>("lblPrompt")->text(), QStringLiteral("<b>limit</b> & more"));
}

TEST_F(RenderTest, ButtonsFollowTheRunsState) {
    // During a pass: Begin gone, Pause showing.
    changeModel([](WindowState& s) {
        s.beginVisible = false;
        s.pauseVisible = true;
        s.viewVisible = false;
    });
    EXPECT_FALSE(shown("cmdBegin"));
    EXPECT_TRUE(shown("cmdPause"));
    EXPECT_FALSE(shown("cmdContinue"));

    // A wait in the pass: Continue takes Pause's place and the focus; Pause,
    // beneath it, is out of sight until Continue goes again.
    changeModel([](WindowState& s) {
        s.continueVisible = true;
        s.focus = Focus::Continue;
    });
    // QWidget::hasFocus reports focus only in the active window, so the window is activated before
    // focus is checked.
    QApplication::setActiveWindow(window);
    EXPECT_FALSE(shown("cmdPause"));
    EXPECT_TRUE(shown("cmdContinue"));
    EXPECT_FALSE(shown("cmdView"));
    EXPECT_TRUE(find("cmdContinue")->hasFocus());
    QWidget* client = find("client");
    // Continue and Pause share one rectangle, so the control found at its centre is the one a
    // click there reaches; here it is Continue, covering Pause.
    EXPECT_EQ(client->childAt(find("cmdContinue")->geometry().center()), find("cmdContinue"));

    // Once Continue hides again, Pause is the control at that spot.
    changeModel([](WindowState& s) { s.continueVisible = false; });
    EXPECT_TRUE(shown("cmdPause"));
    EXPECT_EQ(client->childAt(find("cmdPause")->geometry().center()), find("cmdPause"));

    // After the pass: Begin back and enabled with the focus, View Results showing.
    changeModel([](WindowState& s) {
        s.beginVisible = true;
        s.beginEnabled = true;
        s.pauseVisible = false;
        s.continueVisible = false;
        s.viewVisible = true;
        s.focus = Focus::Begin;
    });
    EXPECT_TRUE(shown("cmdBegin"));
    EXPECT_TRUE(find("cmdBegin")->isEnabled());
    EXPECT_FALSE(shown("cmdPause"));
    EXPECT_TRUE(shown("cmdView"));
    EXPECT_TRUE(find("cmdBegin")->hasFocus());
}

// Focus follows the model only when Continue newly appears. A render that leaves the focus field
// at Continue but shows nothing anew keeps the operator's choice, while hiding and reshowing
// Continue takes the focus again.
TEST_F(RenderTest, ContinueTakesTheFocusAtEveryWaitButNotOnOtherChanges) {
    QApplication::setActiveWindow(window);
    changeModel([](WindowState& s) {
        s.continueVisible = true;
        s.focus = Focus::Continue;
    });
    EXPECT_TRUE(find("cmdContinue")->hasFocus());

    // The operator moves on; a prompt alone does not take the focus back.
    find("cmdExit")->setFocus();
    model.showPrompt(QStringLiteral("Checking Receivers"));
    EXPECT_TRUE(find("cmdExit")->hasFocus());

    // The next wait shows Continue again with the same focus in the model.
    changeModel([](WindowState& s) { s.continueVisible = false; });
    changeModel([](WindowState& s) { s.continueVisible = true; });
    EXPECT_TRUE(find("cmdContinue")->hasFocus());
}

// resultLabelEnabled drives both the label and the icon of a row: row 7 turns on for both and row
// 0 goes off. The analyzer text appears only as fraTavin's tool tip.
TEST_F(RenderTest, IdentityCaptionAndOfferedTest) {
    changeModel([](WindowState& s) {
        s.caption = QStringLiteral("Operator's Check  -  Bench 4");
        s.model = QStringLiteral("T6204A");
        s.serial = QStringLiteral("MY61200001");
        s.revision = QStringLiteral("A.14.20.07");
        s.options = QStringLiteral("010 104 400");
        s.analyzer = QStringLiteral("Analyzer: TCPIP0::vna7::5025::SOCKET over the network");
        s.resultLabelEnabled[7] = true;
        s.resultLabelEnabled[0] = false;
    });
    // Which analyzer this is: the identity frame's tool tip, no text changed.
    EXPECT_EQ(find("fraTavin")->toolTip(),
              QStringLiteral("Analyzer: TCPIP0::vna7::5025::SOCKET over the network"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Operator's Check  -  Bench 4"));
    EXPECT_EQ(find<QLabel>("lblModel")->text(), QStringLiteral("T6204A"));
    EXPECT_EQ(find<QLabel>("lblSerial")->text(), QStringLiteral("MY61200001"));
    EXPECT_EQ(find<QLabel>("lblRev")->text(), QStringLiteral("A.14.20.07"));
    EXPECT_EQ(find<QLabel>("LblOpt1")->text(), QStringLiteral("010 104 400"));
    EXPECT_TRUE(find("lblResults(7)")->isEnabled());
    EXPECT_TRUE(find("imgResults(7)")->isEnabled());
    EXPECT_FALSE(find("lblResults(0)")->isEnabled());
}

// 7260 twips is the advanced-view height, which shows the loop frame and chkShowSpecs. Every
// option here moves away from its initial state, so each control's change is exercised.
TEST_F(RenderTest, OptionsAndLoopControlsFollowWithoutPostingBack) {
    changeModel([](WindowState& s) {
        s.outerHeightTwips = 7260;
        s.allPortsAtOnce = true;
        s.pauseOnFailure = true;
        s.uniqueName = true;
        s.uniqueNameEnabled = false;
        s.showLimits = true;
        s.looping = true;
        s.loops = QStringLiteral("3");
        s.interval = QStringLiteral("0");
        s.initDelay = QStringLiteral("64");
        s.loopsEnabled = s.intervalEnabled = s.initDelayEnabled = s.sweepEnabled = true;
        s.sweepWhileWaiting = false;
        s.loopCounterVisible = true;
        s.loopCounter = QStringLiteral("2");
        s.loopCounterColour = colours::LoopsFailed;
    });
    EXPECT_TRUE(checked("optPrompt(0)"));
    EXPECT_FALSE(checked("optPrompt(1)"));
    EXPECT_TRUE(checked("chkPause"));
    EXPECT_TRUE(checked("chkUnique"));
    EXPECT_FALSE(find("chkUnique")->isEnabled());
    EXPECT_TRUE(checked("chkShowSpecs"));
    EXPECT_TRUE(checked("chkLooping"));
    EXPECT_FALSE(checked("chkSweep"));
    EXPECT_EQ(find<QLineEdit>("txtLoops")->text(), QStringLiteral("3"));
    EXPECT_EQ(find<QLineEdit>("txtDelay")->text(), QStringLiteral("0"));
    EXPECT_EQ(find<QLineEdit>("txtInitDelay")->text(), QStringLiteral("64"));
    for (const char* on : {"txtLoops", "txtDelay", "txtInitDelay", "chkSweep"}) {
        EXPECT_TRUE(find(QString::fromLatin1(on))->isEnabled()) << on;
    }
    EXPECT_TRUE(shown("lblLoops"));
    EXPECT_EQ(find<QLabel>("lblLoops")->text(), QStringLiteral("2"));
    EXPECT_EQ(back("lblLoops"), QColor(255, 0, 0));

    changeModel([](WindowState& s) { s.allPortsAtOnce = false; });
    EXPECT_TRUE(checked("optPrompt(1)"));
    // posted() being empty after all these changes means writing the model's state into the
    // controls sends no actions back, including the last flip of the option group.
    EXPECT_TRUE(posted().isEmpty()) << "rendering must not echo the model's own state";
}

// In Qt, changing a top-level widget's window flags hides it, so the window must show itself again
// after each change; the checks cover both setting and clearing the hint.
TEST_F(RenderTest, KeptOnTopWhileTheModelAsks) {
    changeModel([](WindowState& s) { s.keptOnTop = true; });
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window->isVisible());
    changeModel([](WindowState& s) { s.keptOnTop = false; });
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window->isVisible());
}

}  // namespace
}  // namespace marlix::ui::testing
