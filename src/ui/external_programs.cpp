/*
 * Starts outside programs to show files: a file goes to the editor named in VISUAL, or else in
 * EDITOR, and otherwise to the desktop's URL handler, as the help file always does. Each opener
 * returns nothing on success and a translated message on failure.
 */
#include "ui/external_programs.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

namespace marlix::ui {

namespace {

std::optional<ProgramCall> CallFrom(const QString& command, const QString& path) {
    // The command is split by shell-like quoting, so "code --wait" gives the program code with the
    // argument --wait. An empty or blank variable gives no words and so no call.
    QStringList words = QProcess::splitCommand(command);
    if (words.isEmpty()) return std::nullopt;
    ProgramCall call{words.takeFirst(), words};
    // The file path always comes last, after any arguments given in the variable.
    call.arguments.append(path);
    return call;
}

std::optional<QString> OpenWithDesktop(const QUrl& url) {
    // openUrl returns true when the desktop accepted the URL, so success is the empty optional.
    if (QDesktopServices::openUrl(url)) return std::nullopt;
    // Qt tells only that it failed; the usual cause on a bare system is that
    // no launcher is installed at all.
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()) {
        return QCoreApplication::translate(
            "ExternalPrograms",
            "No program to open it is installed (xdg-open was not found; Debian's xdg-utils "
            "provides it).");
    }
    return QCoreApplication::translate("ExternalPrograms",
                                       "The desktop found no program to open it.");
}

}  // namespace

std::optional<ProgramCall> EditorCall(const QString& visual, const QString& editor,
                                      const QString& path) {
    // VISUAL is used when it holds a command; EDITOR is tried only when VISUAL gives none.
    if (auto call = CallFrom(visual, path)) return call;
    return CallFrom(editor, path);
}

QUrl HelpTopicUrl(const QString& path, int topic) {
    QUrl url = QUrl::fromLocalFile(path);
    // The topic number goes in the URL fragment; for example, topic 12 adds #12 to the file URL.
    url.setFragment(QString::number(topic));
    return url;
}

std::optional<QString> OpenInEditor(const QString& path) {
    const auto call =
        EditorCall(qEnvironmentVariable("VISUAL"), qEnvironmentVariable("EDITOR"), path);
    if (!call) return OpenWithDesktop(QUrl::fromLocalFile(path));
    QProcess editor;
    editor.setProgram(call->program);
    editor.setArguments(call->arguments);
    // startDetached returns at once and lets the editor outlive this program; only a failure to
    // start is reported.
    if (editor.startDetached()) return std::nullopt;
    return QCoreApplication::translate("ExternalPrograms", "The editor %1 could not be started: %2")
        .arg(call->program, editor.errorString());
}

std::optional<QString> OpenHelpFile(const QString& path) {
    return OpenWithDesktop(HelpTopicUrl(path));
}

}  // namespace marlix::ui
