/*
 * Each setter stores its value in state_, emits its own signal, then emits changed; post and
 * endInput raise inputCount so a wait can detect new input.
 */
#include "app/window_model.h"

namespace marlix {

void WindowModel::showPrompt(const QString& text) {
    state_.prompt = text;
    emit promptShown(text);
    emit changed();
}

void WindowModel::setStatus(const QString& text) {
    state_.status = text;
    emit statusShown(text);
    emit changed();
}

void WindowModel::setProgress(const RunProgress& progress) {
    state_.progress = progress;
    emit testStarted();
    emit changed();
}

void WindowModel::post(const OperatorAction& action) {
    inbox_.append(action);
    ++inputCount_;
    emit inputPosted();
}

void WindowModel::endInput() {
    inputEnded_ = true;
    ++inputCount_;
    emit inputPosted();
}

}  // namespace marlix
