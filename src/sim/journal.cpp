/*
 * Formats calls to the simulated analyzer as journal text and writes each line to an optional
 * append-only file, flushing after every line. Lines are also kept in memory, but only after
 * keepLines() is called. JournalValue's constructors send numbers through JournalNumber and text
 * through JournalString, and JournalCall joins those forms as "Object.Operation(arg, arg)".
 */
#include "sim/journal.h"

#include <QLocale>
#include <cmath>
#include <stdexcept>

#include "instrument/errors.h"

namespace marlix::sim {

QString JournalNumber(double value) {
    // The 1e15 bound keeps the cast to qint64 exact and in range. For example, 3.0 gives "3",
    // while 2.5, infinity and NaN fall through to the shortest 'g' form.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString JournalString(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    // Characters other than the five escaped ones are copied as they stand, so other control
    // characters pass through unchanged.
    for (QChar c : text) {
        switch (c.unicode()) {
            case u'\\':
                out += QStringLiteral("\\\\");
                break;
            case u'"':
                out += QStringLiteral("\\\"");
                break;
            case u'\n':
                out += QStringLiteral("\\n");
                break;
            case u'\r':
                out += QStringLiteral("\\r");
                break;
            case u'\t':
                out += QStringLiteral("\\t");
                break;
            default:
                out += c;
        }
    }
    out += u'"';
    return out;
}

QString JournalCall(const QString& operation, std::initializer_list<JournalValue> args) {
    QString line = operation + u'(';
    bool first = true;
    for (const JournalValue& a : args) {
        if (!first) line += QStringLiteral(", ");
        line += a.text;
        first = false;
    }
    return line + u')';
}

Journal::Journal(const QString& path) {
    // With an empty path, file_ stays null and write() only keeps lines, and only when that was
    // asked for.
    if (path.isEmpty()) return;
    file_ = std::make_unique<QFile>(path);
    if (!file_->open(QIODevice::WriteOnly | QIODevice::Append))
        throw FileError(QStringLiteral("analyzer journal %1 cannot be opened: %2")
                            .arg(path, file_->errorString()));
}

void Journal::write(const QString& line) {
    if (keep_) lines_ << line;
    if (!file_) return;
    file_->write((line + u'\n').toUtf8());
    file_->flush();
}

const QStringList& Journal::lines() const {
    if (!keep_) throw std::logic_error("journal lines were not asked to be kept");
    return lines_;
}

}  // namespace marlix::sim
