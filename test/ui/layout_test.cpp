// The window's controls against the layout table: names, captions and
// places, and the advanced view.

#include <QAbstractButton>
#include <QGroupBox>
#include <QLayout>
#include <QMenuBar>

#include "ui/twips.h"
#include "window_fixture.h"

namespace marlix::ui::testing {
namespace {

// One row of the layout table: a control's object name, the caption it must show (empty for images
// and data labels), and its rectangle twice, once in twips and once as the pixels expected at 96
// dpi.
struct Place {
    const char* name;
    const char* caption;
    int twips[4];   // left, top, width, height, relative to the enclosing frame
    int pixels[4];  // the same at 96 dpi
};

// At 96 dpi one pixel is 15 twips, so each pixel value is the twip value over 15, rounded to the
// nearest: 4215 twips gives 281, and 895 gives 59.67 and so 60. cmdContinue and cmdPause share one
// rectangle and cmdView overlaps them, so which of them shows at that place depends on visibility,
// as the render tests check.
const Place kPlaces[] = {
    {"Label13", "VNA Operator's Check", {1320, 15, 4215, 330}, {88, 1, 281, 22}},
    {"Frame1", "Configure", {120, 480, 3915, 1275}, {8, 32, 261, 85}},
    {"optPrompt(1)",
     "&Prompt for attachment of Short/Open",
     {240, 270, 3135, 255},
     {16, 18, 209, 17}},
    {"optPrompt(0)",
     "&Shorts/Opens are attached to ALL ports",
     {240, 570, 3135, 255},
     {16, 38, 209, 17}},
    {"chkPause", "Pause on &Failure", {240, 900, 1575, 255}, {16, 60, 105, 17}},
    {"chkUnique", "Use unique log na&me", {1965, 900, 1815, 255}, {131, 60, 121, 17}},
    {"image1", "", {4080, 840, 2250, 600}, {272, 56, 150, 40}},
    {"lblHidden", "", {4200, 960, 495, 375}, {280, 64, 33, 25}},
    {"lblHidden2", "", {5880, 960, 255, 255}, {392, 64, 17, 17}},
    {"fraTavin", "Tavin", {120, 1800, 6255, 855}, {8, 120, 417, 57}},
    {"Label1", "Model:", {120, 240, 615, 255}, {8, 16, 41, 17}},
    {"lblModel", "", {780, 240, 765, 255}, {52, 16, 51, 17}},
    {"Label2", "Serial:", {2160, 240, 555, 255}, {144, 16, 37, 17}},
    {"lblSerial", "", {2760, 240, 1125, 255}, {184, 16, 75, 17}},
    {"Label3", "Rev:", {4320, 240, 450, 225}, {288, 16, 30, 15}},
    {"lblRev", "", {4920, 240, 1005, 225}, {328, 16, 67, 15}},
    {"Label4", "Options:", {120, 540, 735, 225}, {8, 36, 49, 15}},
    {"LblOpt1", "", {930, 540, 5190, 210}, {62, 36, 346, 14}},
    {"lblPrompt", "", {120, 2760, 6255, 1260}, {8, 184, 417, 84}},
    {"cmdBegin", "&Begin", {360, 4140, 1095, 450}, {24, 276, 73, 30}},
    {"cmdView", "&View Results", {2640, 4140, 1335, 450}, {176, 276, 89, 30}},
    {"cmdContinue", "&Continue", {2760, 4140, 1095, 450}, {184, 276, 73, 30}},
    {"cmdPause", "Pa&use", {2760, 4140, 1095, 450}, {184, 276, 73, 30}},
    {"cmdExit", "E&xit", {5040, 4140, 1095, 450}, {336, 276, 73, 30}},
    {"Shape1", "", {360, 4770, 5175, 570}, {24, 318, 345, 38}},
    {"Label5", "Legend:", {480, 4920, 615, 195}, {32, 328, 41, 13}},
    {"imgGrey", "", {1800, 4830, 240, 240}, {120, 322, 16, 16}},
    {"imgPartial", "", {3000, 4830, 240, 240}, {200, 322, 16, 16}},
    {"imgPass", "", {3960, 4830, 240, 240}, {264, 322, 16, 16}},
    {"imgFail", "", {4920, 4830, 240, 240}, {328, 322, 16, 16}},
    {"Label7",
     "Not Tested    Pending Pass    Pass          Fail",
     {1320, 5070, 3975, 195},
     {88, 338, 265, 13}},
    {"lblLoops", "1", {5670, 4860, 795, 390}, {378, 324, 53, 26}},
    {"Frame2", "Results", {6720, 120, 2055, 4455}, {448, 8, 137, 297}},
    {"lblStatus", "", {6690, 4800, 2085, 315}, {446, 320, 139, 21}},
    {"fraLooping", "Loop Mode", {120, 5640, 7515, 855}, {8, 376, 501, 57}},
    {"chkLooping", "Enable &Looping", {240, 300, 1005, 375}, {16, 20, 67, 25}},
    {"txtLoops", "10", {1350, 240, 735, 285}, {90, 16, 49, 19}},
    {"Label9", "# of Loops", {1320, 555, 855, 225}, {88, 37, 57, 15}},
    {"txtDelay", "15", {2475, 240, 735, 285}, {165, 16, 49, 19}},
    {"Label11", "Interval (Min)", {2280, 555, 975, 225}, {152, 37, 65, 15}},
    {"txtInitDelay", "15", {3660, 240, 495, 285}, {244, 16, 33, 19}},
    {"Label14", "Init Delay (sec)", {3360, 555, 1095, 225}, {224, 37, 73, 15}},
    {"chkSweep", "Sweep w&hile Waiting", {4560, 225, 1215, 405}, {304, 15, 81, 27}},
    {"Label12",
     "Looping assumes that shorts/opens are attached to all ports",
     {5820, 150, 1575, 585},
     {388, 10, 105, 39}},
    {"chkShowSpecs", "Sho&w Limits", {7920, 5880, 795, 375}, {528, 392, 53, 25}},
    {"imgResults(0)", "", {240, 360, 240, 240}, {16, 24, 16, 16}},
    {"lblResults(0)", "System", {690, 360, 1140, 255}, {46, 24, 76, 17}},
    {"imgResults(1)", "", {240, 891, 240, 240}, {16, 59, 16, 16}},
    {"lblResults(1)", "Phase Lock", {690, 895, 1140, 255}, {46, 60, 76, 17}},
    {"imgResults(2)", "", {240, 1422, 240, 240}, {16, 95, 16, 16}},
    {"lblResults(2)", "Rcvr Cal", {720, 1430, 1140, 255}, {48, 95, 76, 17}},
    {"imgResults(3)", "", {240, 1953, 240, 240}, {16, 130, 16, 16}},
    {"lblResults(3)", "Receivers", {720, 1965, 1140, 255}, {48, 131, 76, 17}},
    {"imgResults(4)", "", {240, 2484, 240, 240}, {16, 166, 16, 16}},
    {"lblResults(4)", "Src Attens", {720, 2500, 1140, 255}, {48, 167, 76, 17}},
    {"imgResults(5)", "", {240, 3015, 240, 240}, {16, 201, 16, 16}},
    {"lblResults(5)", "Noise Floor", {720, 3035, 1140, 255}, {48, 202, 76, 17}},
    {"imgResults(6)", "", {240, 3546, 240, 240}, {16, 236, 16, 16}},
    {"lblResults(6)", "Trace Noise", {720, 3570, 1140, 255}, {48, 238, 76, 17}},
    {"imgResults(7)", "", {240, 4080, 240, 240}, {16, 272, 16, 16}},
    {"lblResults(7)", "Swp Stability", {720, 4110, 1140, 255}, {48, 274, 76, 17}},
};

// Pixels are twips × dpi / 1440, rounded to the nearest whole pixel with halves going up. For
// example, 891 at 96 dpi is 59.4 and gives 59, 255 at 144 dpi is 25.5 and gives 26, and 8895 at
// 144 dpi is 889.5 and gives 890; zero stays zero.
TEST(Twips, ConvertsAtTheScreensLogicalDpi) {
    struct Case {
        int twips;
        qreal dpi;
        int pixels;
    };
    const Case cases[] = {
        {15, 96, 1},      {8895, 96, 593}, {891, 96, 59},    {895, 96, 60},
        {1440, 120, 120}, {255, 144, 26},  {8895, 144, 890}, {0, 96, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TwipsToPixels(c.twips, c.dpi), c.pixels) << c.twips << " twips at " << c.dpi;
    }
}

// Every table row is converted at 96 dpi and must match its pixel column exactly, so neighbouring
// rows such as imgResults(1) at top 891 (59) and lblResults(1) at top 895 (60) keep their
// one-pixel offset.
TEST(Twips, RoundsEachEdgeOfTheTableOnItsOwn) {
    for (const Place& p : kPlaces) {
        EXPECT_EQ(TwipsRect(p.twips[0], p.twips[1], p.twips[2], p.twips[3], 96),
                  QRect(p.pixels[0], p.pixels[1], p.pixels[2], p.pixels[3]))
            << p.name;
    }
}

// Both outer heights lose the same 690 twips (46 pixels at 96 dpi) to the title and menu bars;
// 5460 and 6570 twips are the 364- and 438-pixel client heights checked in the advanced-view test.
TEST(Twips, ClientHeightLeavesTheTitleAndMenuBars) {
    EXPECT_EQ(ClientHeightTwips(6150), 5460);
    EXPECT_EQ(ClientHeightTwips(7260), 6570);
}

class LayoutTest : public WindowTest {};

TEST_F(LayoutTest, EveryControlHasItsNameCaptionAndPlace) {
    // The pixel column holds only at 96 dpi, so on any other screen the test stops here instead of
    // reporting every control as misplaced.
    ASSERT_EQ(window->logicalDpiY(), 96) << "the table's pixels are for 96 dpi";
    for (const Place& p : kPlaces) {
        QWidget* w = window->findChild<QWidget*>(QString::fromLatin1(p.name));
        ASSERT_NE(w, nullptr) << p.name;
        EXPECT_EQ(w->geometry(), QRect(p.pixels[0], p.pixels[1], p.pixels[2], p.pixels[3]))
            << p.name;
        // An empty caption in the table expects CaptionOf to give an empty string.
        EXPECT_EQ(CaptionOf(w), QString::fromLatin1(p.caption)) << p.name;
    }
}

// Each control's direct parent must be the named frame, or the widget named client for the two
// controls placed outside any frame. Table coordinates are relative to that parent, so a wrong
// parent would move the control.
TEST_F(LayoutTest, ControlsSitInTheirFrames) {
    struct Child {
        const char* name;
        const char* frame;
    };
    const Child children[] = {
        {"optPrompt(0)", "Frame1"},     {"chkUnique", "Frame1"},     {"lblSerial", "fraTavin"},
        {"LblOpt1", "fraTavin"},        {"lblResults(7)", "Frame2"}, {"imgResults(0)", "Frame2"},
        {"txtInitDelay", "fraLooping"}, {"Label12", "fraLooping"},   {"lblStatus", "client"},
        {"chkShowSpecs", "client"},
    };
    for (const Child& c : children) {
        QWidget* w = find(QString::fromLatin1(c.name));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->parentWidget()->objectName(), QString::fromLatin1(c.frame)) << c.name;
    }
}

// The bar holds exactly four actions in this order. A null menu() shows that each is a command
// fired by a click rather than a drop-down, and the '&' in each caption marks its mnemonic letter.
TEST_F(LayoutTest, MenusAreCommandsOnTheBarInOrder) {
    const QList<QAction*> actions = window->menuBar()->actions();
    ASSERT_EQ(actions.size(), 4);
    const char* names[] = {"mnuHelp", "mnuAbout", "mnuAdvanced", "mnuTrend"};
    const char* captions[] = {"&Help", "&About", "Ad&vanced", "&Trend"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(actions[i]->objectName(), QString::fromLatin1(names[i]));
        EXPECT_EQ(actions[i]->text(), QString::fromLatin1(captions[i]));
        EXPECT_EQ(actions[i]->menu(), nullptr);
    }
}

// As the window first appears, the prompt option is chosen and Begin is disabled. The run's
// buttons, the status and the loop counter are hidden, and the loop inputs are disabled while
// chkSweep is still ticked; of the result rows, 7 starts disabled and 6 does not.
TEST_F(LayoutTest, InitialStatesFollowTheTable) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Operator's Check"));
    EXPECT_TRUE(find<QAbstractButton>("optPrompt(1)")->isChecked());
    EXPECT_FALSE(find<QAbstractButton>("optPrompt(0)")->isChecked());
    EXPECT_FALSE(find("cmdBegin")->isEnabled());
    for (const char* hidden : {"cmdView", "cmdContinue", "cmdPause", "lblStatus", "lblLoops"}) {
        EXPECT_FALSE(find(QString::fromLatin1(hidden))->isVisible()) << hidden;
    }
    for (const char* off : {"txtLoops", "txtDelay", "txtInitDelay", "chkSweep"}) {
        EXPECT_FALSE(find(QString::fromLatin1(off))->isEnabled()) << off;
    }
    EXPECT_TRUE(find<QAbstractButton>("chkSweep")->isChecked());
    EXPECT_FALSE(find("lblResults(7)")->isEnabled());
    EXPECT_FALSE(find("imgResults(7)")->isEnabled());
    EXPECT_TRUE(find("lblResults(6)")->isEnabled());
}

// Backgrounds are read from the Window role, a button face from Button and a text colour from
// WindowText, the palette roles these widgets paint with.
TEST_F(LayoutTest, ColoursAndFontsFollowTheTable) {
    const auto back = [this](const char* name) {
        return find(QString::fromLatin1(name))->palette().color(QPalette::Window);
    };
    EXPECT_EQ(back("client"), QColor(144, 208, 240));
    EXPECT_EQ(back("lblPrompt"), QColor(224, 224, 224));
    EXPECT_EQ(back("lblStatus"), QColor(255, 255, 128));
    EXPECT_EQ(find("cmdBegin")->palette().color(QPalette::Button), QColor(128, 255, 128));
    EXPECT_EQ(find("Label7")->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    EXPECT_EQ(find("Label12")->palette().color(QPalette::WindowText), QColor(128, 0, 0));

    const QFont title = find("Label13")->font();
    EXPECT_EQ(title.family(), QStringLiteral("Arial"));
    EXPECT_DOUBLE_EQ(title.pointSizeF(), 14.25);
    EXPECT_TRUE(title.bold());
    EXPECT_EQ(find("lblModel")->font().family(), QStringLiteral("Microsoft Sans Serif"));
    EXPECT_TRUE(find("lblModel")->font().bold());
    const QFont caption = find("lblResults(2)")->font();
    EXPECT_TRUE(caption.bold() && caption.underline());
    EXPECT_FALSE(find("cmdView")->font().bold());
}

// The normal client is 593 × 364 pixels (8895 × 5460 twips). An outer height of 7260 twips makes
// it 438 pixels tall, shows the loop frame and Show Limits, and grows the window by the same 74
// pixels. Going back to 6150 restores both heights and hides the frame again.
TEST_F(LayoutTest, AdvancedViewFollowsTheModelsOuterHeight) {
    QWidget* client = find("client");
    QWidget* looping = find("fraLooping");
    QWidget* limits = find("chkShowSpecs");
    EXPECT_EQ(client->size(), QSize(593, 364));
    EXPECT_FALSE(looping->isVisible());
    EXPECT_FALSE(limits->isVisible());
    const int normalHeight = window->height();

    changeModel([](WindowState& s) { s.outerHeightTwips = 7260; });
    EXPECT_EQ(client->size(), QSize(593, 438));
    EXPECT_TRUE(looping->isVisible());
    EXPECT_TRUE(limits->isVisible());
    EXPECT_EQ(window->height() - normalHeight, 438 - 364);

    changeModel([](WindowState& s) { s.outerHeightTwips = 6150; });
    EXPECT_EQ(client->size(), QSize(593, 364));
    EXPECT_FALSE(looping->isVisible());
    EXPECT_EQ(window->height(), normalHeight);
}

}  // namespace
}  // namespace marlix::ui::testing
