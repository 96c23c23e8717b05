#pragma once

// The record of every call made to the simulated analyzer, one line each:
//     Object.Operation(arg, arg) -> result
// appended and flushed at once so that it survives an abrupt end of the
// program. Kept in memory only for a test that asks for it: a loop run of
// days makes millions of calls.

#include <QFile>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <memory>

namespace marlix::sim {

// Whole numbers below 1e15 in plain decimal (1250000000, -5); others in the
// shortest form that reads back to the same value (5e-06, -5.42).
QString JournalNumber(double value);
// In double quotes; backslash and double quote escaped, and line feed,
// carriage return and tab written as \n, \r and \t so a line stays one line.
QString JournalString(const QString& text);

// One argument or result in its journal form.
struct JournalValue {
    QString text;
    JournalValue(int v) : text(QString::number(v)) {}
    JournalValue(double v) : text(JournalNumber(v)) {}
    JournalValue(bool v) : text(v ? QStringLiteral("true") : QStringLiteral("false")) {}
    JournalValue(const QString& v) : text(JournalString(v)) {}
    JournalValue(const char* v) : text(JournalString(QString::fromUtf8(v))) {}
};

// "Object.Operation(arg, arg)".
QString JournalCall(const QString& operation, std::initializer_list<JournalValue> args);

class Journal {
  public:
    // path empty: memory only. Throws FileError when the file cannot be opened.
    explicit Journal(const QString& path);

    void write(const QString& line);

    // From now on every line is also kept, for lines().
    void keepLines() { keep_ = true; }
    // The lines kept since keepLines(); throws std::logic_error without it,
    // so a test that forgot to ask fails instead of seeing no calls.
    const QStringList& lines() const;
    qsizetype keptLineCount() const { return lines_.size(); }

  private:
    std::unique_ptr<QFile> file_;
    bool keep_ = false;
    QStringList lines_;
};

}  // namespace marlix::sim
