#pragma once

#include <QLabel>

namespace marlix::ui {

// A label that reports clicks (the test captions) and double clicks (the
// hidden toggles). A disabled label gets no mouse events from Qt, so a
// greyed caption never reports a click.
class ClickableLabel : public QLabel {
    Q_OBJECT
  public:
    using QLabel::QLabel;

  signals:
    void clicked();
    void doubleClicked();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

}  // namespace marlix::ui
