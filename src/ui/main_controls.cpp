/*
 * Creates the main window's controls as children of a client widget, placing each one by twips
 * converted to pixels at a single logical DPI. It records the controls the window later drives in
 * a MainControls. A local Builder wraps each widget kind, setting its object name, geometry and
 * font. Each Build function fills one area of the layout. Creation order is also stacking order
 * wherever siblings overlap. BuildMainControls colours the client, runs these functions in
 * sequence and finally gives the option and check buttons a shared indicator style.
 */
#include "ui/main_controls.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "ui/clickable_label.h"
#include "ui/fonts.h"
#include "ui/icons.h"
#include "ui/indicator_style.h"
#include "ui/twips.h"
#include "ui/wrapping_check_box.h"

namespace marlix::ui {

namespace {

QFont Font(const char* family, qreal points, bool bold = false) {
    return NamedFont(family, points, bold);
}

QFont WindowFont() { return Font("Microsoft Sans Serif", 8.25); }
QFont BoldFont() { return Font("Microsoft Sans Serif", 8.25, true); }

// Changes one palette role on a copy and sets it back, so the widget's other colour roles stay as
// they were.
void SetColour(QWidget* w, QPalette::ColorRole role, const QColor& colour) {
    QPalette palette = w->palette();
    palette.setColor(role, colour);
    w->setPalette(palette);
}

class Builder {
  public:
    explicit Builder(qreal dpi) : dpi_(dpi) {}

    template <class W>
    W* place(W* widget, const char* name, int left, int top, int width, int height) {
        widget->setObjectName(QString::fromLatin1(name));
        widget->setGeometry(TwipsRect(left, top, width, height, dpi_));
        return widget;
    }

    QLabel* label(QWidget* parent, const char* name, const char* text, int l, int t, int w, int h,
                  Qt::Alignment align = Qt::AlignLeft, const QFont& font = WindowFont()) {
        return setUp(place(new QLabel(parent), name, l, t, w, h), text, align, font);
    }

    ClickableLabel* link(QWidget* parent, const char* name, const char* text, int l, int t, int w,
                         int h, const QFont& font = WindowFont()) {
        return setUp(place(new ClickableLabel(parent), name, l, t, w, h), text, Qt::AlignLeft,
                     font);
    }

    QGroupBox* frame(QWidget* parent, const char* name, const char* title, int l, int t, int w,
                     int h) {
        return place(new QGroupBox(QString::fromLatin1(title), parent), name, l, t, w, h);
    }

    QCheckBox* check(QWidget* parent, const char* name, const char* text, int l, int t, int w,
                     int h) {
        // Check boxes are created as WrappingCheckBox but handed back as plain QCheckBox pointers.
        return place(new WrappingCheckBox(QString::fromLatin1(text), parent), name, l, t, w, h);
    }

    QPushButton* button(QWidget* parent, const char* name, const char* text, int l, int t, int w,
                        int h) {
        auto* b = place(new QPushButton(QString::fromLatin1(text), parent), name, l, t, w, h);
        // Return presses the button that has the focus, as the space bar does.
        b->setAutoDefault(true);
        return b;
    }

    QLineEdit* text(QWidget* parent, const char* name, int maxLength, int l, int t, int w, int h) {
        auto* edit = place(new QLineEdit(parent), name, l, t, w, h);
        edit->setAlignment(Qt::AlignCenter);
        // maxLength caps how many characters the operator can type into the box.
        edit->setMaxLength(maxLength);
        return edit;
    }

    QLabel* icon(QWidget* parent, const char* name, CellState state, int l, int t) {
        // The icon label is 240 by 240 twips, a sixth of an inch, which is 16 pixels at 96 dpi.
        // scaledContents stretches the 16-pixel pixmap to whatever size that converts to at other
        // DPIs.
        auto* image = place(new QLabel(parent), name, l, t, 240, 240);
        image->setScaledContents(true);
        image->setPixmap(CellIcon(state));
        return image;
    }

    // A straight rule; thickness in pixels, as line widths are given.
    QFrame* line(QWidget* parent, const char* name, int x1, int y1, int x2, int y2, int thickness) {
        auto* rule = new QFrame(parent);
        rule->setObjectName(QString::fromLatin1(name));
        // The end points are normalised, so they may come in either order; Line3 runs from x 8760
        // back to 120 and still gets a positive width.
        const QRect from = TwipsRect(std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1),
                                     std::abs(y2 - y1), dpi_);
        // Anything not horizontal is treated as vertical. The rule is centred across its line:
        // thickness 3 shifts it by 3/2 = 1 pixel, covering the line's pixel and one on each side,
        // while thickness 1 shifts it by 0.
        if (y1 == y2) {
            rule->setGeometry(from.x(), from.y() - thickness / 2, from.width(), thickness);
        } else {
            rule->setGeometry(from.x() - thickness / 2, from.y(), thickness, from.height());
        }
        // A QFrame with no frame style paints nothing itself; the filled black Window background
        // is what makes the rule visible.
        rule->setAutoFillBackground(true);
        SetColour(rule, QPalette::Window, Qt::black);
        return rule;
    }

  private:
    template <class L>
    L* setUp(L* label, const char* text, Qt::Alignment align, const QFont& font) {
        label->setTextFormat(Qt::PlainText);
        label->setText(QString::fromLatin1(text));
        label->setAlignment(align | Qt::AlignTop);
        label->setFont(font);
        return label;
    }

    qreal dpi_;
};

void BuildConfiguration(Builder& b, QWidget* client, MainControls& c) {
    auto* title = b.label(client, "Label13", "VNA Operator's Check", 1320, 15, 4215, 330,
                          Qt::AlignHCenter, Font("Arial", 14.25, true));
    Q_UNUSED(title);
    b.line(client, "Line1", 120, 420, 6360, 420, 1);

    c.Frame1 = b.frame(client, "Frame1", "Configure", 120, 480, 3915, 1275);
    c.optPrompt[1] = b.place(new QRadioButton("&Prompt for attachment of Short/Open", c.Frame1),
                             "optPrompt(1)", 240, 270, 3135, 255);
    c.optPrompt[0] = b.place(new QRadioButton("&Shorts/Opens are attached to ALL ports", c.Frame1),
                             "optPrompt(0)", 240, 570, 3135, 255);
    // Prompting is the initial choice. Both buttons have Frame1 as their parent, so Qt's
    // auto-exclusivity unchecks the other one whenever one is set.
    c.optPrompt[1]->setChecked(true);
    c.chkPause = b.check(c.Frame1, "chkPause", "Pause on &Failure", 240, 900, 1575, 255);
    c.chkUnique = b.check(c.Frame1, "chkUnique", "Use unique log na&me", 1965, 900, 1815, 255);

    auto* banner = b.place(new QLabel(client), "image1", 4080, 840, 2250, 600);
    banner->setScaledContents(true);
    banner->setPixmap(BannerImage());
    // The hidden toggles lie over the picture, so they are made after it.
    c.lblHidden = b.link(client, "lblHidden", "", 4200, 960, 495, 375);
    // Both links have empty text, so the only sign of them is the double-click target they form
    // over the banner.
    c.lblHidden2 = b.link(client, "lblHidden2", "", 5880, 960, 255, 255);
}

// Bold captions are right-aligned against empty value labels that the window fills in later. The
// options value uses a smaller, non-bold font on one wide line.
void BuildIdentity(Builder& b, QWidget* client, MainControls& c) {
    auto* frame = b.frame(client, "fraTavin", "Tavin", 120, 1800, 6255, 855);
    const auto right = Qt::AlignRight;
    b.label(frame, "Label1", "Model:", 120, 240, 615, 255, right, BoldFont());
    c.lblModel = b.label(frame, "lblModel", "", 780, 240, 765, 255, Qt::AlignLeft, BoldFont());
    b.label(frame, "Label2", "Serial:", 2160, 240, 555, 255, right, BoldFont());
    c.lblSerial = b.label(frame, "lblSerial", "", 2760, 240, 1125, 255, Qt::AlignLeft, BoldFont());
    b.label(frame, "Label3", "Rev:", 4320, 240, 450, 225, right, BoldFont());
    c.lblRev = b.label(frame, "lblRev", "", 4920, 240, 1005, 225, Qt::AlignLeft, BoldFont());
    b.label(frame, "Label4", "Options:", 120, 540, 735, 225, right, BoldFont());
    c.LblOpt1 =
        b.label(frame, "LblOpt1", "", 930, 540, 5190, 210, Qt::AlignLeft, Font("Arial", 8.25));
}

void BuildPromptAndButtons(Builder& b, QWidget* client, MainControls& c) {
    c.lblPrompt =
        b.label(client, "lblPrompt", "", 120, 2760, 6255, 1260, Qt::AlignLeft, BoldFont());
    // A boxed, word-wrapped label with its own background fill, so a background colour set on its
    // palette actually shows.
    c.lblPrompt->setFrameStyle(QFrame::Box | QFrame::Plain);
    c.lblPrompt->setWordWrap(true);
    c.lblPrompt->setMargin(2);
    c.lblPrompt->setAutoFillBackground(true);

    c.cmdBegin = b.button(client, "cmdBegin", "&Begin", 360, 4140, 1095, 450);
    c.cmdBegin->setFont(BoldFont());
    SetColour(c.cmdBegin, QPalette::Button, QColor(128, 255, 128));
    c.cmdView = b.button(client, "cmdView", "&View Results", 2640, 4140, 1335, 450);
    // Continue and Pause are given exactly the same rectangle; which of them is seen is decided
    // when the window renders, not here.
    c.cmdContinue = b.button(client, "cmdContinue", "&Continue", 2760, 4140, 1095, 450);
    c.cmdPause = b.button(client, "cmdPause", "Pa&use", 2760, 4140, 1095, 450);
    c.cmdExit = b.button(client, "cmdExit", "E&xit", 5040, 4140, 1095, 450);
    c.cmdExit->setFont(BoldFont());
}

void BuildLegend(Builder& b, QWidget* client, MainControls& c) {
    // The box outline is drawn first, so the legend widgets created after it are stacked above it.
    auto* shape = b.place(new QFrame(client), "Shape1", 360, 4770, 5175, 570);
    shape->setFrameStyle(QFrame::Box | QFrame::Plain);
    // A Box | Plain frame draws its outline in the WindowText colour, so setting WindowText to
    // grey gives a grey border.
    SetColour(shape, QPalette::WindowText, QColor(64, 64, 64));

    const QColor navy(0, 0, 128);
    auto* legend = b.label(client, "Label5", "Legend:", 480, 4920, 615, 195, Qt::AlignRight);
    SetColour(legend, QPalette::WindowText, navy);
    b.icon(client, "imgGrey", CellState::NotTested, 1800, 4830);
    b.icon(client, "imgPartial", CellState::PendingPass, 3000, 4830);
    b.icon(client, "imgPass", CellState::Pass, 3960, 4830);
    b.icon(client, "imgFail", CellState::Fail, 4920, 4830);
    // All four state names sit in this one label and are spaced with blanks to fall under the
    // icons; moving an icon means re-spacing this text.
    auto* words = b.label(client, "Label7", "Not Tested    Pending Pass    Pass          Fail",
                          1320, 5070, 3975, 195, Qt::AlignLeft, BoldFont());
    SetColour(words, QPalette::WindowText, navy);

    c.lblLoops =
        b.label(client, "lblLoops", "1", 5670, 4860, 795, 390, Qt::AlignHCenter, BoldFont());
    c.lblLoops->setAutoFillBackground(true);
    SetColour(c.lblLoops, QPalette::WindowText, QColor(64, 64, 64));
}

void BuildResults(Builder& b, QWidget* client, MainControls& c) {
    b.line(client, "Line2", 6600, 120, 6600, 5280, 3);
    auto* frame = b.frame(client, "Frame2", "Results", 6720, 120, 2055, 4455);
    frame->setFont(BoldFont());

    struct Row {
        const char* caption;
        int cellTop, labelLeft, labelTop;
    };
    // Each row holds a caption, the icon's top, and the caption's left and top in twips. The tops
    // step by about 531 twips, and from the third row on the captions start 30 twips further
    // right.
    static const Row rows[8] = {
        {"System", 360, 690, 360},        {"Phase Lock", 891, 690, 895},
        {"Rcvr Cal", 1422, 720, 1430},    {"Receivers", 1953, 720, 1965},
        {"Src Attens", 2484, 720, 2500},  {"Noise Floor", 3015, 720, 3035},
        {"Trace Noise", 3546, 720, 3570}, {"Swp Stability", 4080, 720, 4110},
    };
    QFont captionFont = BoldFont();
    captionFont.setUnderline(true);
    for (int i = 0; i < 8; ++i) {
        // Object names carry the row index in parentheses, for example imgResults(3). They are
        // turned into Latin-1 bytes because place takes a const char*, and place copies the name
        // before the QByteArray goes away.
        const QByteArray cell = QStringLiteral("imgResults(%1)").arg(i).toLatin1();
        const QByteArray name = QStringLiteral("lblResults(%1)").arg(i).toLatin1();
        c.imgResults[i] =
            b.icon(frame, cell.constData(), CellState::NotTested, 240, rows[i].cellTop);
        c.lblResults[i] = b.link(frame, name.constData(), rows[i].caption, rows[i].labelLeft,
                                 rows[i].labelTop, 1140, 255, captionFont);
        c.lblResults[i]->setCursor(Qt::PointingHandCursor);
    }

    // The status label sits on the client below the Results frame, not inside it.
    c.lblStatus = b.label(client, "lblStatus", "", 6690, 4800, 2085, 315, Qt::AlignHCenter,
                          Font("Microsoft Sans Serif", 9.75, true));
    c.lblStatus->setFrameStyle(QFrame::Box | QFrame::Plain);
    c.lblStatus->setAutoFillBackground(true);
}

// Builds everything from Line3 down: the loop frame with two check boxes and three numeric boxes,
// each with a caption beneath it, plus Show Limits on the client outside the frame.
void BuildAdvanced(Builder& b, QWidget* client, MainControls& c) {
    c.Line3 = b.line(client, "Line3", 8760, 5520, 120, 5520, 3);
    c.fraLooping = b.frame(client, "fraLooping", "Loop Mode", 120, 5640, 7515, 855);
    QWidget* f = c.fraLooping;
    c.chkLooping = b.check(f, "chkLooping", "Enable &Looping", 240, 300, 1005, 375);
    c.chkLooping->setFont(BoldFont());
    // The loop count and the interval accept up to four characters; the initial delay accepts two.
    c.txtLoops = b.text(f, "txtLoops", 4, 1350, 240, 735, 285);
    b.label(f, "Label9", "# of Loops", 1320, 555, 855, 225);
    c.txtDelay = b.text(f, "txtDelay", 4, 2475, 240, 735, 285);
    b.label(f, "Label11", "Interval (Min)", 2280, 555, 975, 225);
    c.txtInitDelay = b.text(f, "txtInitDelay", 2, 3660, 240, 495, 285);
    b.label(f, "Label14", "Init Delay (sec)", 3360, 555, 1095, 225);
    c.chkSweep = b.check(f, "chkSweep", "Sweep w&hile Waiting", 4560, 225, 1215, 405);
    auto* note =
        b.label(f, "Label12", "Looping assumes that shorts/opens are attached to all ports", 5820,
                150, 1575, 585, Qt::AlignHCenter);
    // Word wrap lets the long note fold into the narrow, 585-twip-high space at the frame's right.
    note->setWordWrap(true);
    SetColour(note, QPalette::WindowText, QColor(128, 0, 0));
    c.chkShowSpecs = b.check(client, "chkShowSpecs", "Sho&w Limits", 7920, 5880, 795, 375);
}

}  // namespace

void BuildMainControls(QWidget* client, qreal logicalDpi, MainControls& c) {
    c.client = client;
    client->setFont(WindowFont());
    // The client fills its own background, and its children without their own Window colour
    // inherit this light blue through palette propagation.
    client->setAutoFillBackground(true);
    SetColour(client, QPalette::Window, QColor(144, 208, 240));

    // All controls share this one Builder, and so one DPI. The calls below run in layout order, so
    // where widgets overlap, later ones lie above earlier ones.
    Builder b(logicalDpi);
    BuildConfiguration(b, client, c);
    BuildIdentity(b, client, c);
    BuildPromptAndButtons(b, client, c);
    BuildLegend(b, client, c);
    BuildResults(b, client, c);
    BuildAdvanced(b, client, c);

    // Made last, so that it outlives the controls that use it.
    auto* indicators = new IndicatorStyle();
    // The style is parented to client so it is deleted with the client; QWidget::setStyle does not
    // take ownership of the style it is given.
    indicators->setParent(client);
    // Only these seven option and check buttons get the narrow indicator; push buttons, labels and
    // line edits keep the application style.
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{
             c.optPrompt[0], c.optPrompt[1], c.chkPause, c.chkUnique, c.chkLooping, c.chkSweep,
             c.chkShowSpecs}) {
        button->setStyle(indicators);
    }
}

}  // namespace marlix::ui
