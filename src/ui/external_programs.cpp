#include "ui/external_programs.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace marlix::ui {

namespace {

std::optional<ProgramCall> CallFrom(const QString& command, const QString& path) {
    QStringList words = QProcess::splitCommand(command);
    if (words.isEmpty()) return std::nullopt;
    ProgramCall call{words.takeFirst(), words};
    call.arguments.append(path);
    return call;
}

}  // namespace

std::optional<ProgramCall> EditorCall(const QString& visual, const QString& editor,
                                      const QString& path) {
    if (auto call = CallFrom(visual, path)) return call;
    return CallFrom(editor, path);
}

QUrl HelpTopicUrl(const QString& path, int topic) {
    QUrl url = QUrl::fromLocalFile(path);
    url.setFragment(QString::number(topic));
    return url;
}

void OpenInEditor(const QString& path) {
    const auto call =
        EditorCall(qEnvironmentVariable("VISUAL"), qEnvironmentVariable("EDITOR"), path);
    if (call) {
        QProcess::startDetached(call->program, call->arguments);
    } else {
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }
}

void OpenHelpFile(const QString& path) { QDesktopServices::openUrl(HelpTopicUrl(path)); }

}  // namespace marlix::ui
