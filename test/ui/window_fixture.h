#pragma once

// A main window over a fresh model, shown off screen, with helpers to find
// controls by name, to click them as the mouse would and to read what the
// window posted.

#include <gtest/gtest.h>

#include <QLabel>
#include <QList>
#include <functional>

#include "app/window_model.h"
#include "ui/main_window.h"

namespace marlix::ui::testing {

class WindowTest : public ::testing::Test {
  public:
    WindowTest();
    ~WindowTest() override;

    template <class T = QWidget>
    T* find(const QString& name) {
        T* widget = window->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << "no control " << name.toStdString();
        return widget;
    }

    // Press and release (and, for a double click, the double click) at the
    // centre of w or at a point of it, delivered through the window as the
    // platform delivers them.
    void click(QWidget* w);
    void clickAt(QWidget* w, QPoint local);
    void doubleClick(QWidget* w);
    void typeInto(QWidget* w, const QString& text);

    // Everything posted so far, in order; empties the inbox.
    QList<OperatorAction> posted();
    void changeModel(const std::function<void(WindowState&)>& edit);

    WindowModel model;
    MainWindow* window = nullptr;
};

QString CaptionOf(QWidget* w);

}  // namespace marlix::ui::testing
