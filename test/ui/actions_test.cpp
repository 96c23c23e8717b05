// What the operator does to the window reaches the model as posted actions,
// and nothing else: the window never acts on the run itself.

#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenuBar>
#include <QMessageBox>

#include "window_fixture.h"

namespace marlix::ui::testing {
namespace {

// Fixture whose helpers reach controls by object name; each case drives a control and then reads
// the list of actions the window posted to the model.
class ActionsTest : public WindowTest {
  public:
    ActionsTest() {
        // Every control usable: the advanced view, Begin enabled, loop mode ticked.
        changeModel([](WindowState& s) {
            s.outerHeightTwips = 7260;
            s.beginEnabled = true;
            s.loopsEnabled = s.intervalEnabled = s.initDelayEnabled = s.sweepEnabled = true;
        });
    }
    // The object name is converted from Latin-1, then the control is looked up and clicked through
    // the fixture.
    void press(const char* name) { click(find(QString::fromLatin1(name))); }
    // Pause, Continue and View Results share a place; only one shows at a time.
    void showOnly(bool WindowState::*button) {
        changeModel([button](WindowState& s) {
            s.pauseVisible = s.continueVisible = s.viewVisible = false;
            s.*button = true;
        });
    }
    // Triggers the menu bar's QAction, found by object name, directly, without opening any menu.
    void menu(const char* name) {
        window->menuBar()->findChild<QAction*>(QString::fromLatin1(name))->trigger();
    }
};

// Fields left out of a braced initializer stay off, empty and 0, so {ActionKind::Begin} expects a
// Begin with none of them set.
struct Expected {
    ActionKind kind;
    bool on = false;
    QString text = {};
    int index = 0;
};

void ExpectActions(const QList<OperatorAction>& got, const QList<Expected>& want,
                   const char* what) {
    // ASSERT returns from this helper on a count mismatch, so the loop below never indexes past
    // the shorter list; each message carries the case name and position.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (int i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].kind, want[i].kind) << what << " #" << i;
        EXPECT_EQ(got[i].on, want[i].on) << what << " #" << i;
        EXPECT_EQ(got[i].text, want[i].text) << what << " #" << i;
        EXPECT_EQ(got[i].index, want[i].index) << what << " #" << i;
    }
}

// The cases run in turn on one window, so a control's state carries over: chkShowSpecs is ticked
// by the show limits case, and clicking its caption's second line in the next case unticks it,
// posting ShowLimits off.
TEST_F(ActionsTest, EachControlPostsItsAction) {
    struct Case {
        const char* what;
        std::function<void(ActionsTest&)> act;
        QList<Expected> want;
    };
    const Case cases[] = {
        {"Begin", [](ActionsTest& t) { t.press("cmdBegin"); }, {{ActionKind::Begin}}},
        {"Pause",
         [](ActionsTest& t) {
             t.showOnly(&WindowState::pauseVisible);
             t.press("cmdPause");
         },
         {{ActionKind::Pause}}},
        {"Continue",
         [](ActionsTest& t) {
             t.showOnly(&WindowState::continueVisible);
             t.press("cmdContinue");
         },
         {{ActionKind::Continue}}},
        {"Exit", [](ActionsTest& t) { t.press("cmdExit"); }, {{ActionKind::Exit}}},
        {"View",
         [](ActionsTest& t) {
             t.showOnly(&WindowState::viewVisible);
             t.press("cmdView");
         },
         {{ActionKind::ViewResults}}},
        {"all ports, then prompt",
         [](ActionsTest& t) {
             // Choosing option 0 posts AllPorts on and option 1 posts it off, one action per
             // press.
             t.press("optPrompt(0)");
             t.press("optPrompt(1)");
         },
         {{ActionKind::AllPorts, true}, {ActionKind::AllPorts, false}}},
        {"pause on failure twice",
         [](ActionsTest& t) {
             t.press("chkPause");
             t.press("chkPause");
         },
         {{ActionKind::PauseOnFailure, true}, {ActionKind::PauseOnFailure, false}}},
        {"unique", [](ActionsTest& t) { t.press("chkUnique"); }, {{ActionKind::UniqueName, true}}},
        {"show limits",
         [](ActionsTest& t) { t.press("chkShowSpecs"); },
         {{ActionKind::ShowLimits, true}}},
        {"second line of a wrapped caption",
         [](ActionsTest& t) {
             QWidget* box = t.find("chkShowSpecs");
             // A point 3 pixels in from the bottom right corner lands on the wrapped caption's
             // lower line, which must toggle the box as the first line does.
             t.clickAt(box, {box->width() - 3, box->height() - 3});
         },
         {{ActionKind::ShowLimits, false}}},
        {"looping", [](ActionsTest& t) { t.press("chkLooping"); }, {{ActionKind::Looping, true}}},
        {"sweep while waiting",
         [](ActionsTest& t) { t.press("chkSweep"); },
         {{ActionKind::SweepWhileWaiting, false}}},
        {"typing loops",
         [](ActionsTest& t) { t.typeInto(t.find("txtLoops"), "5"); },
         {{ActionKind::Loops, false, "105"}}},
        {"typing interval",
         [](ActionsTest& t) { t.typeInto(t.find("txtDelay"), "0"); },
         {{ActionKind::Interval, false, "150"}}},
        {"typing init delay",
         [](ActionsTest& t) { t.typeInto(t.find("txtInitDelay"), "9"); },
         {}},  // already two characters long: the box takes no more
        {"hidden limits toggle",
         [](ActionsTest& t) { t.doubleClick(t.find("lblHidden")); },
         {{ActionKind::ToggleLimits}}},
        {"hidden wide toggle",
         [](ActionsTest& t) { t.doubleClick(t.find("lblHidden2")); },
         {{ActionKind::ToggleWide}}},
        {"single click on a hidden toggle",
         [](ActionsTest& t) { t.click(t.find("lblHidden")); },
         {}},
        {"test caption",
         [](ActionsTest& t) { t.press("lblResults(3)"); },
         {{ActionKind::Info, false, {}, 3}}},
        {"greyed test caption", [](ActionsTest& t) { t.press("lblResults(7)"); }, {}},
        {"menus",
         [](ActionsTest& t) {
             // Four menu items triggered in a row post four actions in the same order.
             t.menu("mnuHelp");
             t.menu("mnuAbout");
             t.menu("mnuAdvanced");
             t.menu("mnuTrend");
         },
         {{ActionKind::Help}, {ActionKind::About}, {ActionKind::Advanced}, {ActionKind::Trend}}},
    };
    // posted() is called once and its result dropped before each case, so the list compared
    // afterwards holds only what that case posted; typed text is posted as the whole box content,
    // so 5 typed after the box's 10 posts 105.
    for (const Case& c : cases) {
        posted();
        c.act(*this);
        ExpectActions(posted(), c.want, c.what);
    }
}

TEST_F(ActionsTest, ADisabledBeginPostsNothing) {
    changeModel([](WindowState& s) { s.beginEnabled = false; });
    press("cmdBegin");
    EXPECT_TRUE(posted().isEmpty());
}

TEST_F(ActionsTest, ClosingTheFramePostsExitAndLeavesTheEndToTheCore) {
    // close() returns false because the close event is ignored, so the window stays shown and Exit
    // is the only trace.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    ExpectActions(posted(), {{ActionKind::Exit}}, "close");

    // Once the model reports the run finished, close is accepted and posts no second Exit.
    emit model.finished(QStringLiteral("/results/"));
    EXPECT_TRUE(window->close()) << "once the program has ended the window may close";
    EXPECT_TRUE(posted().isEmpty());
}

// showBox stores the box in the model state, emits the signal the window listens to, and returns
// the box by its object name, or null if none was made.
class MessageBoxTest : public ActionsTest {
  public:
    QMessageBox* showBox(const MessageBox& box) {
        model.state().box = box;
        emit model.messageBoxShown(box);
        return window->findChild<QMessageBox*>(QStringLiteral("messageBox"));
    }
};

TEST_F(MessageBoxTest, ShowsTheBoxWithoutWaitingAndPostsTheAnswer) {
    struct Case {
        BoxIcon icon;
        BoxButtons buttons;
        QMessageBox::StandardButton press;
        QMessageBox::Icon shownIcon;
        QMessageBox::StandardButtons shownButtons;
        ActionKind answer;
    };
    const QMessageBox::StandardButtons yesNo = QMessageBox::Yes | QMessageBox::No;
    const Case cases[] = {
        {BoxIcon::Exclamation, BoxButtons::YesNo, QMessageBox::Yes, QMessageBox::Warning, yesNo,
         ActionKind::Yes},
        {BoxIcon::Exclamation, BoxButtons::YesNo, QMessageBox::No, QMessageBox::Warning, yesNo,
         ActionKind::No},
        {BoxIcon::Critical, BoxButtons::Ok, QMessageBox::Ok, QMessageBox::Critical, QMessageBox::Ok,
         ActionKind::Ok},
    };
    for (const Case& c : cases) {
        // A QPointer turns null if the box is deleted after its answer, so the later checks read
        // null instead of a freed widget.
        QPointer<QMessageBox> box =
            showBox({QStringLiteral("Power Limit"), QStringLiteral("Remove the limit?\nNow."),
                     c.icon, c.buttons});
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Power Limit"));
        EXPECT_EQ(box->text(), QStringLiteral("Remove the limit?\nNow."));
        EXPECT_EQ(box->icon(), c.shownIcon);
        EXPECT_EQ(box->standardButtons(), c.shownButtons);
        EXPECT_TRUE(posted().isEmpty()) << "nothing is answered before the operator answers";

        box->button(c.press)->click();
        ExpectActions(posted(), {{c.answer}}, "answer");
        // Passes whether the answered box was deleted or only hidden.
        EXPECT_FALSE(box && box->isVisible());
        // Clearing the box from the model afterwards must not post the answer a second time.
        model.state().box.reset();
        model.notifyChanged();
        EXPECT_TRUE(posted().isEmpty()) << "the answer is posted once";
        // Flushes pending deferred deletes so the next case's lookup by the name messageBox cannot
        // find this case's box.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(MessageBoxTest, ClosingAQuestionByItsFrameAnswersNo) {
    QMessageBox* box = showBox(
        {QStringLiteral("Q"), QStringLiteral("Go on?"), BoxIcon::Exclamation, BoxButtons::YesNo});
    ASSERT_NE(box, nullptr);
    box->close();
    ExpectActions(posted(), {{ActionKind::No}}, "closed question");
}

TEST_F(MessageBoxTest, ABoxTheModelTakesAwayClosesUnanswered) {
    QPointer<QMessageBox> box = showBox({QStringLiteral("Note"), QStringLiteral("Attach port 2"),
                                         BoxIcon::Exclamation, BoxButtons::Ok});
    ASSERT_TRUE(box);
    model.state().box.reset();
    model.notifyChanged();
    EXPECT_FALSE(box && box->isVisible());
    EXPECT_TRUE(posted().isEmpty());
}

}  // namespace
}  // namespace marlix::ui::testing
