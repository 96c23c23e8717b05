#pragma once

// Handing files to other programs: the results log to a text editor, the
// analyzer's help file to the desktop's viewer. Neither waits for the other
// program; each says only whether it could hand the file over.

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace marlix::ui {

struct ProgramCall {
    QString program;
    QStringList arguments;
    friend bool operator==(const ProgramCall&, const ProgramCall&) = default;
};

// The editor named by $VISUAL, or else by $EDITOR (either may carry its own
// arguments), called with the file as one separate argument, so that blanks
// in the path need no quoting. No editor named: nullopt, and the file goes to
// the desktop's default application instead.
std::optional<ProgramCall> EditorCall(const QString& visual, const QString& editor,
                                      const QString& path);

// The topic the Help menu opens the analyzer's help file at.
inline constexpr int kHelpTopic = 1100;

// The help file is HTML whose topics are anchors named by their numbers; a
// browser given the file's URL with the topic as its fragment opens it there.
QUrl HelpTopicUrl(const QString& path, int topic = kHelpTopic);

// Each returns why the file could not be handed over, or nullopt once it has
// been (whether the other program then shows it is not known).
std::optional<QString> OpenInEditor(const QString& path);
std::optional<QString> OpenHelpFile(const QString& path);

}  // namespace marlix::ui
