#pragma once

// The SCPI form of every analyzer operation: one data file shipped with the
// program (":/marlix/scpi_table.json"), or the file in MARLIX_SCPI_TABLE for
// an analyzer with another dialect. Read by the network backend to send
// commands and by the simulated analyzer's server to understand them.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "instrument/scpi_pattern.h"

namespace marlix {

enum class ScpiType { None, Integer, Number, Bool, Text };

struct ScpiArgument {
    const char* name;
    ScpiType type;
};

// An operation of the analyzer interface that the table gives a command.
struct ScpiOperation {
    const char* key;  // "Object.Operation", as the journal names it
    QList<ScpiArgument> args;
    ScpiType reply = ScpiType::None;
};
const QList<ScpiOperation>& ScpiOperations();
// The source() of the built-in table.
QString BuiltInScpiTableName();
const ScpiOperation* FindScpiOperation(const QString& key);

// The argument forms both ends use: shortest text that reads back exactly.
QString ScpiNumber(double value);
QString ScpiBool(bool value);

class ScpiTable {
  public:
    // MARLIX_SCPI_TABLE when set, else the built-in table. Throws Failure
    // naming the file and the key.
    static ScpiTable fromEnvironment();
    static ScpiTable builtIn();
    static ScpiTable load(const QString& path);
    static ScpiTable parse(const QByteArray& json, const QString& source);

    QString source() const { return source_; }
    QString text(const QString& key) const { return text_.value(key); }
    // The operation has no command on this analyzer (null in the table): it
    // is not sent, and succeeds at once.
    bool isNull(const QString& key) const { return nulls_.contains(key); }
    const ScpiPattern& pattern(const QString& key) const;
    // The command with its placeholders filled: numbers as given, Text
    // arguments as quoted strings, a mapped value as its word. `values`
    // follow the operation's arguments. Throws AnalyzerError for a value the
    // map has no word for, naming the table, the operation and the value.
    QString command(const QString& key, const QStringList& values) const;
    // Keys whose command has the most units first, so a longer command is
    // tried before one of its parts; null operations are not among them.
    const QStringList& keysByLength() const { return byLength_; }
    // The keys of keysByLength(), in that order, whose command can begin
    // with the program message unit `unit` (see ScpiFirstWords): a reader
    // tries these instead of every key.
    QStringList keysStartingLike(QStringView unit) const;

  private:
    QString source_;
    QHash<QString, QString> text_;
    QSet<QString> nulls_;
    QHash<QString, ScpiPattern> patterns_;
    QStringList byLength_;
    QHash<QString, QStringList> byFirstWord_;  // in the order of byLength_
};

}  // namespace marlix
