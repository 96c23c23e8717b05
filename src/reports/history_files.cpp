#include "reports/history_files.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <algorithm>
#include <cmath>

#include "reports/fleet_url.h"
#include "reports/history_cursor.h"
#include "reports/history_store.h"
#include "reports/measurement_text.h"

namespace marlix {

QStringList HistoryFilesUnder(const QString& resultsRoot) {
    QStringList files;
    const QDir root(resultsRoot);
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
    ForEachPass(files, filter, [&](const PassRecord& p) {
        passes << p;
        return true;
    }, error);
    return passes;
}

namespace {

QJsonValue time(const QDateTime& t) {
    return t.isValid() ? QJsonValue(t.toUTC().toString(Qt::ISODateWithMs)) : QJsonValue();
}

// As the results files show it, as a number; infinities and NaN, which JSON
// has no number for, as the strings "inf", "-inf" and "nan".
QJsonValue number(const std::optional<double>& v) {
    if (!v) return QJsonValue();
    const QString shown = ShownNumber(*v);
    if (!std::isfinite(*v)) return QJsonValue(shown);
    bool ok = false;
    const double read = QLocale::c().toDouble(shown, &ok);
    return QJsonValue(ok ? read : *v);
}

QJsonValue text(const QString& s) { return s.isEmpty() ? QJsonValue() : QJsonValue(s); }

QString outcomeOf(const PassRecord& p) {
    if (p.verdict == QLatin1String("PASS")) return QStringLiteral("passed");
    if (p.verdict == QLatin1String("FAIL")) return QStringLiteral("failed");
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
        return QStringLiteral("%1 and %2 more failed").arg(failed.first()).arg(failed.size() - 1);
    }
    return QStringLiteral("the pass has no verdict: the program ended before the pass did, or is still running it");
}

// The line's text for a measurement that read no number.
QString failureOf(const MeasurementRecord& m) {
    if (m.measured.value || m.passed) return {};
    return m.measured.description + QStringLiteral(": no value read");
}

}  // namespace

QByteArray PassJsonLine(const PassRecord& p) {
    QJsonArray measurements;
    for (const MeasurementRecord& m : p.measurements) {
        const QString name = MeasurementName(m.testIndex, m.measured.description);
        QJsonObject line{
            {QStringLiteral("key"), MeasurementKey(m)},
            {QStringLiteral("test"), m.testIndex},
            {QStringLiteral("testName"), m.testName},
            {QStringLiteral("port"), m.port == 0 ? QJsonValue() : QJsonValue(m.port)},
            {QStringLiteral("name"), name},
            {QStringLiteral("description"), m.measured.description},
            {QStringLiteral("value"), number(m.measured.value)},
            {QStringLiteral("unit"), text(m.measured.unit)},
            {QStringLiteral("lower"), number(m.measured.lower)},
            {QStringLiteral("upper"), number(m.measured.upper)},
            {QStringLiteral("passed"), m.passed},
            {QStringLiteral("failure"), text(failureOf(m))},
            {QStringLiteral("recorded"), time(m.recorded)},
        };
        if (m.measured.lower) line.insert(QStringLiteral("lowerInclusive"), kLimitsInclusive);
        if (m.measured.upper) line.insert(QStringLiteral("upperInclusive"), kLimitsInclusive);
        measurements.append(line);
    }
    const QJsonObject pass{
        {QStringLiteral("schema"), kHistoryExportSchema},
        {QStringLiteral("id"), p.id},
        {QStringLiteral("model"), p.model},
        {QStringLiteral("serial"), p.serial},
        {QStringLiteral("firmware"), p.firmware},
        {QStringLiteral("options"), p.options},
        {QStringLiteral("programVersion"), p.programVersion},
        {QStringLiteral("host"), p.host},
        {QStringLiteral("started"), time(p.started)},
        {QStringLiteral("ended"), time(p.ended)},
        {QStringLiteral("loop"), p.loopNumber},
        {QStringLiteral("archive"), text(p.archive)},
        {QStringLiteral("outcome"), outcomeOf(p)},
        {QStringLiteral("reason"), text(reasonOf(p))},
        {QStringLiteral("measurements"), measurements},
    };
    return QJsonDocument(pass).toJson(QJsonDocument::Compact);
}

int ExportHistory(const QStringList& files, const QString& serial, FILE* out, QString* error) {
    PassFilter filter;
    filter.serial = serial;
    int count = 0;
    ForEachPass(files, filter, [&](const PassRecord& p) {
        const QByteArray line = PassJsonLine(p) + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), out);
        ++count;
        return !std::ferror(out);
    }, error);
    std::fflush(out);
    if (std::ferror(out)) *error += QStringLiteral("Cannot write the export\n");
    return count;
}

namespace {

void say(FILE* f, const QString& text) {
    std::fputs(qPrintable(text + QLatin1Char('\n')), f);
    std::fflush(f);
}

bool sendPass(HistoryStore& fleet, const PassRecord& p) {
    if (!fleet.transaction()) return false;
    bool ok = fleet.putPass(p, true);
    for (qsizetype i = 0; ok && i < p.measurements.size(); ++i)
        ok = fleet.putMeasurement(p.id, int(i + 1), p.measurements[i]);
    if (!ok) {
        fleet.rollback();
        return false;
    }
    return fleet.commit();
}

}  // namespace

int SyncHistory(const QStringList& files, FILE* out, FILE* err) {
    const QString url = qEnvironmentVariable("MARLIX_HISTORY");
    if (url.isEmpty()) {
        say(err, QStringLiteral("Error: MARLIX_HISTORY names no fleet database to send to."));
        return 2;
    }
    QString error;
    const auto target = ParseFleetUrl(url, &error);
    if (!target) {
        say(err, QStringLiteral("Error: ") + error + QLatin1Char('.'));
        return 2;
    }
    std::unique_ptr<HistoryStore> fleet;
    int sent = 0, failed = 0;
    for (const QString& file : files) {
        const auto local = HistoryStore::openLocal(file, &error);
        if (!local) {
            say(err, QStringLiteral("Error: cannot read \"%1\": %2").arg(file, error));
            ++failed;
            continue;
        }
        for (const QString& id : local->unsentPassIds()) {
            if (!fleet) fleet = HistoryStore::openFleet(*target, &error);
            if (!fleet) {
                say(err, QStringLiteral("Error: the fleet history %1 cannot be reached: %2")
                             .arg(target->shown, error));
                return 2;
            }
            const PassRecord p = local->pass(id);
            // The fleet keeps what it has by id, so a pass sent again after
            // a failure here changes nothing there.
            if (!sendPass(*fleet, p)) {
                say(err, QStringLiteral("Error: pass %1 was not sent: %2").arg(id, fleet->lastError()));
                ++failed;
                continue;
            }
            if (!local->setSent(id, true)) {
                say(err, QStringLiteral("Error: pass %1 was sent but cannot be marked in \"%2\": %3")
                             .arg(id, file, local->lastError()));
                ++failed;
                continue;
            }
            ++sent;
        }
    }
    say(out, QStringLiteral("Sent %1 pass%2 to %3.")
                 .arg(QString::number(sent), sent == 1 ? QString() : QStringLiteral("es"),
                      target->shown));
    return failed ? 2 : 0;
}

}  // namespace marlix
