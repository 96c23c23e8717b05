/*
 * Turns the model's message boxes into QMessageBox dialogs that do not block, and sends the
 * operator's answer back to the model as an action. show opens one box at a time and first closes
 * any earlier one. sync follows the model's state: it refreshes the countdown text, or closes the
 * box once the model no longer has one. answered maps the button pressed to Yes, No or Ok and
 * posts it. Only the box held in box_ counts, so a replaced or dismissed box never posts an
 * answer.
 */
#include "ui/box_presenter.h"

#include <QMessageBox>
#include <QPushButton>

namespace marlix::ui {

QString BoxText(const MessageBox& box) {
    // A negative secondsLeft marks a box without a countdown, so its text is shown unchanged.
    if (box.secondsLeft < 0) return box.text;
    const QString answer =
        box.buttons == BoxButtons::YesNo ? QStringLiteral("No") : QStringLiteral("OK");
    return box.text + QStringLiteral("\n\nThis box closes itself in %1 s with the answer %2.")
                          .arg(box.secondsLeft)
                          .arg(answer);
}

BoxPresenter::BoxPresenter(WindowModel& model, QWidget* owner)
    : QObject(owner), model_(model), owner_(owner) {}

void BoxPresenter::show(const MessageBox& box) {
    // Any box still open is closed first, so that box_ only ever holds the newest box.
    dismiss();
    auto* dialog = new QMessageBox(owner_);
    dialog->setObjectName(QStringLiteral("messageBox"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setWindowTitle(box.title);
    dialog->setTextFormat(Qt::PlainText);
    dialog->setText(BoxText(box));
    dialog->setIcon(box.icon == BoxIcon::Critical ? QMessageBox::Critical : QMessageBox::Warning);
    if (box.buttons == BoxButtons::YesNo) {
        dialog->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        dialog->setDefaultButton(QMessageBox::Yes);
    } else {
        dialog->setStandardButtons(QMessageBox::Ok);
        dialog->setDefaultButton(QMessageBox::Ok);
    }
    const BoxButtons buttons = box.buttons;
    connect(dialog, &QMessageBox::finished, this,
            [this, dialog, buttons] { answered(dialog, buttons); });
    box_ = dialog;
    dialog->show();
}

void BoxPresenter::sync() {
    const std::optional<MessageBox>& box = model_.state().box;
    if (!box) {
        dismiss();
    } else if (box_ && box_->text() != BoxText(*box)) {
        box_->setText(BoxText(*box));  // the countdown
    }
}

void BoxPresenter::dismiss() {
    if (!box_) return;
    QMessageBox* open = box_;
    box_ = nullptr;
    // Disconnected before closing: closing a dialog emits finished, which would otherwise post an
    // answer the operator never gave.
    disconnect(open, nullptr, this, nullptr);
    open->close();
}

void BoxPresenter::answered(QMessageBox* box, BoxButtons buttons) {
    // A box that was replaced or dismissed no longer matches box_, so it posts nothing.
    if (box != box_) return;
    box_ = nullptr;
    // Escape or the frame's close button give no clicked button; they count
    // as the box's escape answer, which is No for a question.
    ActionKind kind = buttons == BoxButtons::YesNo ? ActionKind::No : ActionKind::Ok;
    switch (box->standardButton(box->clickedButton())) {
        case QMessageBox::Yes:
            kind = ActionKind::Yes;
            break;
        case QMessageBox::No:
            kind = ActionKind::No;
            break;
        case QMessageBox::Ok:
            kind = ActionKind::Ok;
            break;
        default:
            break;
    }
    model_.post(OperatorAction{kind, false, {}, 0});
}

}  // namespace marlix::ui
