#pragma once

// What a hardware test wrote between the header and the footer of the
// results log and of the CSV file, so that tests compare whole lines.

#include <QList>
#include <QObject>
#include <QStringList>
#include <ostream>

#include "app/window_model.h"

// Failed comparisons of lines show the text, not the bytes.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace marlix::testing {

// Log lines after the header's row of 51 "=" and before the footer (an empty
// line and 22 "="); the files must have been closed.
inline QStringList LogBody(const QStringList& log) {
    const qsizetype start = log.indexOf(QString(51, QLatin1Char('='))) + 1;
    const qsizetype footer = log.lastIndexOf(QString(22, QLatin1Char('='))) - 1;
    return log.mid(start, footer - start);
}

// CSV lines after the header's "---------,----------" and before the verdict.
inline QStringList CsvBody(const QStringList& csv) {
    const qsizetype start = csv.indexOf(QStringLiteral("---------,----------")) + 1;
    return csv.mid(start, csv.size() - 1 - start);
}

// The banner LogTestBanner writes for `testName`.
inline QStringList Banner(const QString& testName) {
    return {QString(), QString(46, QLatin1Char('-')),
            QStringLiteral("Beginning of ") + testName + QStringLiteral(" test.")};
}

// Every message box shown while it lives, in order.
class BoxRecorder {
public:
    explicit BoxRecorder(WindowModel& window) {
        connection_ = QObject::connect(&window, &WindowModel::messageBoxShown,
                                       [this](const MessageBox& box) { boxes.append(box); });
    }
    ~BoxRecorder() { QObject::disconnect(connection_); }
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;

    QList<MessageBox> boxes;

private:
    QMetaObject::Connection connection_;
};

// Every text shown in the prompt area while it lives, in order.
class PromptRecorder {
public:
    explicit PromptRecorder(WindowModel& window) {
        connection_ = QObject::connect(&window, &WindowModel::promptShown,
                                       [this](const QString& text) { prompts.append(text); });
    }
    ~PromptRecorder() { QObject::disconnect(connection_); }
    PromptRecorder(const PromptRecorder&) = delete;
    PromptRecorder& operator=(const PromptRecorder&) = delete;

    QStringList prompts;

private:
    QMetaObject::Connection connection_;
};

}  // namespace marlix::testing
