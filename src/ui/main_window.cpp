#include "ui/main_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QGroupBox>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <cstdio>

#include "app/history_commands.h"
#include "ui/about_window.h"
#include "ui/box_presenter.h"
#include "ui/clickable_label.h"
#include "ui/external_programs.h"
#include "ui/icons.h"
#include "ui/info_window.h"
#include "ui/main_controls.h"
#include "ui/test_descriptions.h"
#include "ui/trend_charts.h"
#include "ui/twips.h"

namespace marlix::ui {

namespace {

QColor ToColor(Rgb rgb) { return QColor(rgb.r, rgb.g, rgb.b); }

void SetBackground(QWidget* w, Rgb rgb) {
    const QColor colour = ToColor(rgb);
    if (w->palette().color(QPalette::Window) == colour) return;
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, colour);
    w->setPalette(palette);
}

void SetTextIfChanged(QLineEdit* edit, const QString& text) {
    // Setting the same text again would move the operator's cursor.
    if (edit->text() != text) edit->setText(text);
}

}  // namespace

MainWindow::MainWindow(WindowModel& model, QWidget* parent)
    : QMainWindow(parent), model_(model), c_(std::make_unique<MainControls>()) {
    setObjectName(QStringLiteral("frmMarlix"));
    dpi_ = logicalDpiY();
    for (CellState state :
         {CellState::NotTested, CellState::PendingPass, CellState::Pass, CellState::Fail}) {
        cellIcons_[static_cast<int>(state)] = CellIcon(state);
    }

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    BuildMainControls(client, dpi_, *c_);
    setCentralWidget(client);
    // The window takes the size of its client area plus the menu bar and
    // follows the advanced view; the operator does not resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    QMenuBar* menus = menuBar();
    menus->addAction(tr("&Help"))->setObjectName(QStringLiteral("mnuHelp"));
    menus->addAction(tr("&About"))->setObjectName(QStringLiteral("mnuAbout"));
    menus->addAction(tr("Ad&vanced"))->setObjectName(QStringLiteral("mnuAdvanced"));
    menus->addAction(tr("&Trend"))->setObjectName(QStringLiteral("mnuTrend"));

    boxes_ = new BoxPresenter(model_, this);
    model_.setErrorsInBoxes(true);
    connectControls();
    connectModel();
    render();
}

MainWindow::~MainWindow() = default;

void MainWindow::post(ActionKind kind, bool on, const QString& text, int index) {
    model_.post(OperatorAction{kind, on, text, index});
}

void MainWindow::connectControls() {
    const MainControls& c = *c_;
    const auto press = [this](QPushButton* button, ActionKind kind) {
        connect(button, &QPushButton::clicked, this, [this, kind] { post(kind); });
    };
    press(c.cmdBegin, ActionKind::Begin);
    press(c.cmdContinue, ActionKind::Continue);
    press(c.cmdPause, ActionKind::Pause);
    press(c.cmdExit, ActionKind::Exit);
    press(c.cmdView, ActionKind::ViewResults);

    connect(c.optPrompt[0], &QRadioButton::clicked, this,
            [this] { post(ActionKind::AllPorts, true); });
    connect(c.optPrompt[1], &QRadioButton::clicked, this,
            [this] { post(ActionKind::AllPorts, false); });

    const auto tick = [this](QCheckBox* box, ActionKind kind) {
        connect(box, &QCheckBox::clicked, this, [this, kind](bool on) { post(kind, on); });
    };
    tick(c.chkPause, ActionKind::PauseOnFailure);
    tick(c.chkUnique, ActionKind::UniqueName);
    tick(c.chkShowSpecs, ActionKind::ShowLimits);
    tick(c.chkLooping, ActionKind::Looping);
    tick(c.chkSweep, ActionKind::SweepWhileWaiting);

    const auto type = [this](QLineEdit* edit, ActionKind kind) {
        connect(edit, &QLineEdit::textEdited, this,
                [this, kind](const QString& text) { post(kind, false, text); });
    };
    type(c.txtLoops, ActionKind::Loops);
    type(c.txtDelay, ActionKind::Interval);
    type(c.txtInitDelay, ActionKind::InitDelay);

    connect(c.lblHidden, &ClickableLabel::doubleClicked, this,
            [this] { post(ActionKind::ToggleLimits); });
    connect(c.lblHidden2, &ClickableLabel::doubleClicked, this,
            [this] { post(ActionKind::ToggleWide); });
    for (int i = 0; i < 8; ++i) {
        ClickableLabel* caption = c.lblResults[i];
        connect(caption, &ClickableLabel::clicked, this, [this, caption, i] {
            if (caption->isEnabled()) post(ActionKind::Info, false, {}, i);
        });
    }

    const auto menu = [this](const char* name, ActionKind kind) {
        QAction* action = menuBar()->findChild<QAction*>(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, [this, kind] { post(kind); });
    };
    menu("mnuHelp", ActionKind::Help);
    menu("mnuAbout", ActionKind::About);
    menu("mnuAdvanced", ActionKind::Advanced);
    menu("mnuTrend", ActionKind::Trend);
}

void MainWindow::connectModel() {
    connect(&model_, &WindowModel::changed, this, &MainWindow::render);
    // The run may go on working right after a prompt; paint it now so the
    // operator sees it without waiting for the next pass of the event loop.
    connect(&model_, &WindowModel::promptShown, this, [this] {
        c_->lblPrompt->setText(model_.state().prompt);
        if (c_->lblPrompt->isVisible()) c_->lblPrompt->repaint();
    });
    connect(&model_, &WindowModel::messageBoxShown, boxes_, &BoxPresenter::show);
    connect(&model_, &WindowModel::trendRequested, this, &MainWindow::showTrend);
    connect(&model_, &WindowModel::historyProblem, this, [this](const QString& text) {
        // Not modal: the check goes on while the operator reads it.
        auto* box = new QMessageBox(QMessageBox::Warning, tr("Measurement history"), text,
                                    QMessageBox::Ok, this);
        box->setObjectName(QStringLiteral("msgHistory"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
        box->show();
    });
    connect(&model_, &WindowModel::infoRequested, this, &MainWindow::showInfo);
    connect(&model_, &WindowModel::aboutRequested, this, &MainWindow::showAbout);
    connect(&model_, &WindowModel::helpRequested, this,
            [this](const QString& path) { reportUnopened(path, OpenHelpFile(path)); });
    connect(&model_, &WindowModel::viewResultsRequested, this,
            [this](const QString& path) { reportUnopened(path, OpenInEditor(path)); });
    connect(&model_, &WindowModel::errorShown, this, &MainWindow::showError);
    connect(&model_, &WindowModel::finished, this, [this] { programEnded_ = true; });
}

void MainWindow::render() {
    const WindowState& s = model_.state();
    MainControls& c = *c_;
    setWindowTitle(s.caption);
    applyOnTop(s.keptOnTop);
    applyOuterHeight(s.outerHeightTwips);

    c.lblModel->setText(s.model);
    c.lblSerial->setText(s.serial);
    c.lblRev->setText(s.revision);
    c.LblOpt1->setText(s.options);
    // Which analyzer this is, without changing any of the window's texts:
    // the identity frame's tool tip.
    c.lblModel->parentWidget()->setToolTip(s.analyzer);

    c.lblPrompt->setText(s.prompt);
    SetBackground(c.lblPrompt, s.promptColour);
    c.lblStatus->setText(s.status);
    SetBackground(c.lblStatus, s.statusColour);
    c.lblStatus->setVisible(s.statusVisible);

    for (int i = 0; i < 8; ++i) {
        c.imgResults[i]->setPixmap(cellIcons_[static_cast<int>(s.cells[i])]);
        c.imgResults[i]->setEnabled(s.resultLabelEnabled[i]);
        c.lblResults[i]->setEnabled(s.resultLabelEnabled[i]);
    }

    renderButtons(s);
    renderOptions(s);
    renderLoopControls(s);
    applyFocus(s.focus);
    boxes_->sync();
}

void MainWindow::renderButtons(const WindowState& s) {
    MainControls& c = *c_;
    c.cmdBegin->setVisible(s.beginVisible);
    c.cmdBegin->setEnabled(s.beginEnabled);
    c.cmdView->setVisible(s.viewVisible);
    // Continue and Pause share one place. Whenever the model shows Continue
    // it is the button there: on top, with Pause out of sight beneath it, so
    // neither a click nor Pause's shortcut reaches the covered button.
    c.cmdContinue->setVisible(s.continueVisible);
    c.cmdPause->setVisible(s.pauseVisible && !s.continueVisible);
    if (s.continueVisible) c.cmdContinue->raise();
}

void MainWindow::renderOptions(const WindowState& s) {
    MainControls& c = *c_;
    const QSignalBlocker all(c.optPrompt[0]), prompt(c.optPrompt[1]), pause(c.chkPause),
        unique(c.chkUnique), limits(c.chkShowSpecs);
    c.optPrompt[s.allPortsAtOnce ? 0 : 1]->setChecked(true);
    c.chkPause->setChecked(s.pauseOnFailure);
    c.chkUnique->setChecked(s.uniqueName);
    c.chkUnique->setEnabled(s.uniqueNameEnabled);
    c.chkShowSpecs->setChecked(s.showLimits);
}

void MainWindow::renderLoopControls(const WindowState& s) {
    MainControls& c = *c_;
    {
        const QSignalBlocker looping(c.chkLooping), sweep(c.chkSweep), loops(c.txtLoops),
            interval(c.txtDelay), initDelay(c.txtInitDelay);
        c.chkLooping->setChecked(s.looping);
        SetTextIfChanged(c.txtLoops, s.loops);
        SetTextIfChanged(c.txtDelay, s.interval);
        SetTextIfChanged(c.txtInitDelay, s.initDelay);
        c.chkSweep->setChecked(s.sweepWhileWaiting);
    }
    c.txtLoops->setEnabled(s.loopsEnabled);
    c.txtDelay->setEnabled(s.intervalEnabled);
    c.txtInitDelay->setEnabled(s.initDelayEnabled);
    c.chkSweep->setEnabled(s.sweepEnabled);

    c.lblLoops->setText(s.loopCounter);
    SetBackground(c.lblLoops, s.loopCounterColour);
    c.lblLoops->setVisible(s.loopCounterVisible);
}

void MainWindow::applyOuterHeight(int outerHeightTwips) {
    const QSize size(TwipsToPixels(kClientWidthTwips, dpi_),
                     TwipsToPixels(ClientHeightTwips(outerHeightTwips), dpi_));
    if (c_->client->size() != size) {
        c_->client->setFixedSize(size);
        // Resize the window now rather than at the next layout pass, so that
        // it already has its new height when the run goes on.
        layout()->activate();
    }
    // What lies below the client area's edge is out of sight, as it would be
    // clipped by a shorter window; hiding it also keeps it out of the tab order.
    for (QWidget* w :
         std::initializer_list<QWidget*>{c_->Line3, c_->fraLooping, c_->chkShowSpecs}) {
        w->setVisible(w->y() < c_->client->height());
    }
}

void MainWindow::applyOnTop(bool onTop) {
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop) return;
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    // Changing a window flag hides the window; bring it back where it was.
    if (shown) show();
}

void MainWindow::applyFocus(Focus focus) {
    QPushButton* target = nullptr;
    switch (focus) {
        case Focus::Begin:
            target = c_->cmdBegin;
            break;
        case Focus::Continue:
            target = c_->cmdContinue;
            break;
        case Focus::View:
            target = c_->cmdView;
            break;
        case Focus::Exit:
            target = c_->cmdExit;
            break;
        case Focus::None:
            break;
    }
    const bool usable = target && !target->isHidden() && target->isEnabled();
    // Take the focus only when the model moves it or its button comes back
    // (Continue at every wait), never on other renders: the operator may be
    // typing in a loop box meanwhile.
    if (usable && (focus != shownFocus_ || !focusTargetUsable_)) target->setFocus();
    shownFocus_ = focus;
    focusTargetUsable_ = usable;
}

void MainWindow::showInfo(int test) {
    if (test < 0 || test >= kTestCount) return;
    if (!info_) info_ = new InfoWindow(this);
    info_->dispInfo(test);
}

void MainWindow::showAbout() {
    if (!about_) about_ = new AboutWindow(this);
    about_->show();
    about_->raise();
}

void MainWindow::showTrend(const QString& historyFile, const QString& serial) {
    // Read on a thread of its own: the run goes on while a long history loads.
    LoadTrendsInBackground(this, historyFile, serial, [this, serial](const TrendReport& report) {
        if (trend_) trend_->close();
        const QString instrument =
            report.instrument.isEmpty() ? (model_.state().model + QLatin1Char(' ') + serial).trimmed()
                                        : report.instrument;
        QString caption = report.passes == 0
                              ? tr("%1: no passes recorded in the last %2 days.").arg(instrument).arg(kTrendDays)
                              : tr("%1: %2. %3").arg(instrument, PassCount(report.passes), TrendRankingText());
        if (!report.error.isEmpty()) caption += QLatin1Char('\n') + report.error.trimmed();
        trend_ = new TrendWindow(report.trends, instrument, caption, this);
        trend_->show();
    });
}

void MainWindow::showError(const QString& description) {
    programEnded_ = true;
    // The core shows the box next and waits for it; a caller that started
    // the program gets the description on standard error as well.
    std::fputs(qPrintable(QStringLiteral("Error: ") + description + QLatin1Char('\n')), stderr);
    std::fflush(stderr);
}

void MainWindow::reportUnopened(const QString& path, const std::optional<QString>& reason) {
    if (!reason) return;
    // Not modal and not waited for: the run may be in the middle of a test.
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Marlix"),
                                tr("Cannot open %1\n\n%2").arg(QDir::toNativeSeparators(path), *reason),
                                QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("unopenedFileBox"));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (programEnded_) {
        QMainWindow::closeEvent(event);
        return;
    }
    event->ignore();
    post(ActionKind::Exit);
}

}  // namespace marlix::ui
