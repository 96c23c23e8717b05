/*
 * Runs the WindowTest fixture: it builds a MainWindow over the fixture's own model, shows it and
 * deletes it at teardown. The mouse helpers map a point in a child control into main window
 * coordinates and send the event to the window's platform handle, so Qt picks the target widget
 * itself. posted drains the model's pending operator actions in order, and changeModel edits the
 * state in place before notifying observers once.
 */
#include "window_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWindow>

namespace marlix::ui::testing {

namespace {

// The event is sent to top->windowHandle(), which exists only once the window has been shown, as
// the constructor does. The left button counts as held for press and double click and as released
// on release.
void SendMouse(QWidget* top, QWidget* w, QEvent::Type type, QPoint local) {
    const QPointF inWindow = w->mapTo(top, local);
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, inWindow, inWindow, w->mapToGlobal(local), Qt::LeftButton, held,
                      Qt::NoModifier);
    QApplication::sendEvent(top->windowHandle(), &event);
}

}  // namespace

WindowTest::WindowTest() {
    window = new MainWindow(model);
    window->show();
}

WindowTest::~WindowTest() { delete window; }

void WindowTest::click(QWidget* w) { clickAt(w, w->rect().center()); }

void WindowTest::clickAt(QWidget* w, QPoint local) {
    SendMouse(window, w, QEvent::MouseButtonPress, local);
    SendMouse(window, w, QEvent::MouseButtonRelease, local);
}

// Press, release, double click, release: the same sequence the platform produces for a double
// click.
void WindowTest::doubleClick(QWidget* w) {
    click(w);
    SendMouse(window, w, QEvent::MouseButtonDblClick, w->rect().center());
    SendMouse(window, w, QEvent::MouseButtonRelease, w->rect().center());
}

void WindowTest::typeInto(QWidget* w, const QString& text) {
    for (const QChar ch : text) {
        // Key code 0 with text only, so each character arrives as typed text. Named keys such as
        // Enter cannot be sent this way.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
    }
}

QList<OperatorAction> WindowTest::posted() {
    QList<OperatorAction> actions;
    while (model.hasPending()) actions.append(model.take());
    return actions;
}

// Observers are told only after the whole edit, so the window sees one change, not one per field.
void WindowTest::changeModel(const std::function<void(WindowState&)>& edit) {
    edit(model.state());
    model.notifyChanged();
}

// Anything other than a button, label, group box or line edit gives an empty string.
QString CaptionOf(QWidget* w) {
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
    if (auto* frame = qobject_cast<QGroupBox*>(w)) return frame->title();
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
    return {};
}

}  // namespace marlix::ui::testing
