/*
 * Finds the history files under a results folder, reads their passes merged in start order through
 * ForEachPass, and writes passes as JSON Lines. JsonLine appends JSON text by hand: first_ records
 * whether the next member needs a comma, open/close and openArray/closeArray start and end
 * containers, and name writes each key. PassJsonLine fills one line per pass, deriving the
 * outcome, reason and failure texts from the verdict, the notes and the measurements.
 * ExportHistory streams those lines to a FILE and stops at the first write error.
 */
#include "reports/history_files.h"

#include <QDir>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "reports/history_cursor.h"
#include "reports/history_store.h"
#include "reports/measurement_text.h"

namespace marlix {

QStringList HistoryFilesUnder(const QString& resultsRoot) {
    QStringList files;
    const QDir root(resultsRoot);
    // Only direct subfolders are searched, in name order; a folder without the history file is
    // skipped.
    for (const QString& folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString file = root.filePath(folder + QLatin1Char('/') + QLatin1String(kHistoryFileName));
        if (QFileInfo::exists(file)) files << file;
    }
    return files;
}

QList<PassRecord> ReadHistory(const QStringList& files, const QString& serial, QString* error) {
    QList<PassRecord> passes;
    PassFilter filter;
    filter.serial = serial;
    // Unlike the export, this keeps every pass and its measurements in memory at once.
    ForEachPass(files, filter, [&](const PassRecord& p) {
        passes << p;
        return true;
    }, error);
    return passes;
}

namespace {

// Each line is written field by field in a fixed order: a document model
// per pass costs more than reading the pass.
class JsonLine {
public:
    // Moving the buffer out leaves the writer empty.
    QByteArray take() { return std::move(out_); }
    void open() {
        separate();
        out_ += '{';
        // With first_ set, the first member after '{' gets no comma.
        first_ = true;
    }
    void close() {
        out_ += '}';
        // With first_ cleared, a sibling after this object gets a comma. Example: open, text "a",
        // text "b", close gives {"a":…,"b":…}.
        first_ = false;
    }
    void openArray(const char* key) {
        name(key);
        out_ += '[';
        first_ = true;
    }
    void closeArray() {
        out_ += ']';
        first_ = false;
    }
    void null(const char* key) {
        name(key);
        out_ += "null";
    }
    void flag(const char* key, bool v) {
        name(key);
        out_ += v ? "true" : "false";
    }
    void integer(const char* key, int v) {
        name(key);
        out_ += QByteArray::number(v);
    }
    void text(const char* key, const QString& v) {
        name(key);
        quote(v);
    }
    // Empty text as null: nothing there.
    void textOrNull(const char* key, const QString& v) { v.isEmpty() ? null(key) : text(key, v); }
    void time(const char* key, const QDateTime& t) {
        if (!t.isValid()) return null(key);
        text(key, QDateTime::fromMSecsSinceEpoch(t.toMSecsSinceEpoch(), Qt::UTC).toString(Qt::ISODateWithMs));
    }
    // As the results files show it, as a number; infinities and NaN, which
    // JSON has no number for, as the strings "inf", "-inf" and "nan".
    void number(const char* key, const std::optional<double>& v) {
        if (!v) return null(key);
        // ShownNumber gives the text the results files use, so the export matches them digit for
        // digit.
        QString shown = ShownNumber(*v);
        if (!std::isfinite(*v)) return text(key, shown);
        // JSON wants a digit before the point.
        if (shown.startsWith(QLatin1Char('.'))) shown.prepend(QLatin1Char('0'));
        if (shown.startsWith(QLatin1String("-."))) shown.insert(1, QLatin1Char('0'));
        name(key);
        out_ += shown.toLatin1();
    }

private:
    void separate() {
        if (!first_) out_ += ',';
        first_ = false;
    }
    void name(const char* key) {
        separate();
        out_ += '"';
        out_ += key;
        out_ += "\":";
    }
    void quote(const QString& v) {
        out_ += '"';
        for (const char c : v.toUtf8()) {
            switch (c) {
                case '"': out_ += "\\\""; break;
                case '\\': out_ += "\\\\"; break;
                case '\n': out_ += "\\n"; break;
                case '\r': out_ += "\\r"; break;
                case '\t': out_ += "\\t"; break;
                default:
                    if (static_cast<unsigned char>(c) < 0x20) {
                        char escaped[8];
                        std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(static_cast<unsigned char>(c)));
                        out_ += escaped;
                    } else {
                        out_ += c;
                    }
            }
        }
        out_ += '"';
    }

    QByteArray out_;
    bool first_ = true;
};

QString outcomeOf(const PassRecord& p) {
    // A verdict always decides the outcome. Without one, the outcome stored in the notes is used,
    // and with neither the pass is "unfinished".
    if (p.verdict == QLatin1String("PASS")) return QStringLiteral("passed");
    if (p.verdict == QLatin1String("FAIL")) return QStringLiteral("failed");
    if (!p.outcome.isEmpty()) return p.outcome;
    return QStringLiteral("unfinished");
}

QString reasonOf(const PassRecord& p) {
    if (p.verdict == QLatin1String("PASS")) return {};
    if (p.verdict == QLatin1String("FAIL")) {
        QStringList failed;
        for (const MeasurementRecord& m : p.measurements)
            if (!m.passed) failed << m.measured.description;
        if (failed.isEmpty()) return QStringLiteral("a test failed");
        if (failed.size() == 1) return failed.first() + QStringLiteral(" failed");
        // Example: three failed measurements, the first described "Gain", give "Gain and 2 more
        // failed".
        return QStringLiteral("%1 and %2 more failed").arg(failed.first()).arg(failed.size() - 1);
    }
    // The reason stored with the outcome may be empty, and textOrNull then writes null.
    if (!p.outcome.isEmpty()) return p.reason;
    return QStringLiteral("the pass has no verdict: the program ended before the pass did, or is still running it");
}

// The line's text for a measurement that read no number.
QString failureOf(const MeasurementRecord& m) {
    // Only a failing measurement without a value gets a text. It is the stored text when there is
    // one, and otherwise one made from its description.
    if (m.measured.value || m.passed) return {};
    if (!m.failure.isEmpty()) return m.failure;
    return m.measured.description + QStringLiteral(": no value read");
}

}  // namespace

QByteArray PassJsonLine(const PassRecord& p) {
    JsonLine j;
    j.open();
    // The schema version comes first on each line so a reader can check it before the rest.
    j.integer("schema", kHistoryExportSchema);
    j.text("id", p.id);
    j.text("model", p.model);
    j.text("serial", p.serial);
    j.text("firmware", p.firmware);
    j.text("options", p.options);
    j.text("programVersion", p.programVersion);
    j.text("host", p.host);
    j.time("started", p.started);
    j.time("ended", p.ended);
    j.integer("loop", p.loopNumber);
    j.textOrNull("archive", p.archive);
    j.text("outcome", outcomeOf(p));
    j.textOrNull("reason", reasonOf(p));
    j.openArray("measurements");
    for (const MeasurementRecord& m : p.measurements) {
        const QString name = MeasurementName(m.testIndex, m.measured.description);
        j.open();
        // Example: test 3, port 0 and name "x" give the key "3:0:x".
        j.text("key", QStringLiteral("%1:%2:%3").arg(m.testIndex).arg(m.port).arg(name));
        j.integer("test", m.testIndex);
        j.text("testName", m.testName);
        // Port 0 means the test belongs to no port, so it is written as null.
        m.port == 0 ? j.null("port") : j.integer("port", m.port);
        j.text("name", name);
        j.text("description", m.measured.description);
        j.number("value", m.measured.value);
        j.textOrNull("unit", m.measured.unit);
        j.number("lower", m.measured.lower);
        // The inclusive flag is written only beside a limit that exists.
        if (m.measured.lower) j.flag("lowerInclusive", kLimitsInclusive);
        j.number("upper", m.measured.upper);
        if (m.measured.upper) j.flag("upperInclusive", kLimitsInclusive);
        j.flag("passed", m.passed);
        j.textOrNull("failure", failureOf(m));
        j.time("recorded", m.recorded);
        j.close();
    }
    j.closeArray();
    j.close();
    return j.take();
}

int ExportHistory(const QStringList& files, const QString& serial, FILE* out, QString* error) {
    PassFilter filter;
    filter.serial = serial;
    int count = 0;
    ForEachPass(files, filter, [&](const PassRecord& p) {
        const QByteArray line = PassJsonLine(p) + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), out);
        ++count;
        // Stopping the merge on a stream error keeps it from reading the rest of the files for
        // nothing; the count includes the line whose write failed.
        return !std::ferror(out);
    }, error);
    std::fflush(out);
    // The flush can surface an error the last writes left pending, so the stream is checked after
    // it.
    if (std::ferror(out)) *error += QStringLiteral("Cannot write the export\n");
    return count;
}

}  // namespace marlix
