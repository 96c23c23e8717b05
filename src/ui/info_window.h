#pragma once

// The test description window: one instance, reused while it is open and
// destroyed by its Close button (the owner holds it by QPointer).

#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;

namespace marlix::ui {

// Draws text lines from its top-left corner, one line each, exactly as
// given: no wrapping, no joining, blanks kept, an empty line still a line.
class DescriptionArea : public QWidget {
    Q_OBJECT
  public:
    using QWidget::QWidget;
    void setLines(const QStringList& lines);
    const QStringList& lines() const { return lines_; }
    // Where line i is drawn, in the area's coordinates.
    QRect lineRect(int i) const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QStringList lines_;
};

class InfoWindow : public QWidget {
    Q_OBJECT
  public:
    explicit InfoWindow(QWidget* parent = nullptr);
    // Shows the window (where it already is, when open) with test index's
    // title and description in place of what it showed before.
    void dispInfo(int index);

  private:
    QLabel* title_;
    DescriptionArea* text_;
    QPushButton* close_;
};

}  // namespace marlix::ui
