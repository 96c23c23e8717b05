#pragma once

// Shows the model's message boxes without blocking: the run waits for the
// answer in its own event loop, so a box here must never run one of its own.

#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include "app/window_model.h"

namespace marlix::ui {

// The box's text as shown: in a box that answers itself, followed by the
// time it has left.
QString BoxText(const MessageBox& box);

class BoxPresenter : public QObject {
    Q_OBJECT
  public:
    BoxPresenter(WindowModel& model, QWidget* owner);

    // Opens an application-modal box; one still open is closed unanswered.
    void show(const MessageBox& box);
    // Closes the open box, unanswered, once the model no longer shows one.
    void sync();
    QMessageBox* current() const { return box_; }

  private:
    void dismiss();
    void answered(QMessageBox* box, BoxButtons buttons);

    WindowModel& model_;
    QWidget* owner_;
    QPointer<QMessageBox> box_;
};

}  // namespace marlix::ui
