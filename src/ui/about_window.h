#pragma once

#include <QDialog>

namespace marlix::ui {

// The About box. Application-modal but shown with show(), never exec(): it
// can be asked for while the run waits in its own event loop, and a second
// nested loop there would stall the run until the box is closed.
class AboutWindow : public QDialog {
    Q_OBJECT
  public:
    explicit AboutWindow(QWidget* parent = nullptr);
};

}  // namespace marlix::ui
