#pragma once

// The main window. It renders the core's WindowModel and posts the
// operator's actions back to it; it never calls into the run. The run works
// inside nested event loops of the core, so every slot here returns at once.
//
// Closing the window by its frame posts Exit and leaves the window open: the
// core ends the program. Once the model has reported the end (finished() or
// errorShown()), the window closes like any other.

#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <array>
#include <memory>
#include <optional>

#include "app/window_model.h"

namespace marlix::ui {

class AboutWindow;
class BoxPresenter;
class InfoWindow;
struct MainControls;

class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    explicit MainWindow(WindowModel& model, QWidget* parent = nullptr);
    ~MainWindow() override;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void connectControls();
    void connectModel();
    void post(ActionKind kind, bool on = false, const QString& text = {}, int index = 0);

    void render();
    void renderButtons(const WindowState& s);
    void renderOptions(const WindowState& s);
    void renderLoopControls(const WindowState& s);
    void applyOuterHeight(int outerHeightTwips);
    void applyOnTop(bool onTop);
    void applyFocus(Focus focus);

    void showInfo(int test);
    void showAbout();
    void showTrend(const QString& historyFile, const QString& serial);
    void showError(const QString& description);
    void reportUnopened(const QString& path, const std::optional<QString>& reason);

    WindowModel& model_;
    std::unique_ptr<MainControls> c_;
    BoxPresenter* boxes_ = nullptr;
    QPointer<InfoWindow> info_;
    QPointer<AboutWindow> about_;
    QPointer<QWidget> trend_;
    qreal dpi_ = 96;
    std::array<QPixmap, 4> cellIcons_;  // by CellState
    Focus shownFocus_ = Focus::None;
    bool focusTargetUsable_ = false;
    bool programEnded_ = false;
};

}  // namespace marlix::ui
