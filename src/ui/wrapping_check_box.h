#pragma once

#include <QCheckBox>

namespace marlix::ui {

// A check box whose caption wraps onto a second line when the box is tall
// enough for two ("Sho&w Limits" in a narrow, two-line box), where QCheckBox would
// cut it off. The whole box takes clicks, the second line included.
class WrappingCheckBox : public QCheckBox {
    Q_OBJECT
  public:
    using QCheckBox::QCheckBox;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};

}  // namespace marlix::ui
