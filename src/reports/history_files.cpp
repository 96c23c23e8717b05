#include "reports/history_files.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

#include "reports/fleet_url.h"
#include "reports/history_store.h"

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
    for (const QString& file : files) {
        QString why;
        const auto store = HistoryStore::openLocal(file, &why);
        if (!store) {
            *error += QStringLiteral("Cannot read \"%1\": %2\n").arg(file, why);
            continue;
        }
        passes += store->passes(serial);
    }
    std::stable_sort(passes.begin(), passes.end(),
                     [](const PassRecord& a, const PassRecord& b) { return a.started < b.started; });
    return passes;
}

namespace {

QJsonValue optionalNumber(const std::optional<double>& v) { return v ? QJsonValue(*v) : QJsonValue(); }
QJsonValue time(const QDateTime& t) {
    return t.isValid() ? QJsonValue(t.toUTC().toString(Qt::ISODateWithMs)) : QJsonValue();
}

}  // namespace

QByteArray PassJsonLine(const PassRecord& p) {
    QJsonArray measurements;
    for (const MeasurementRecord& m : p.measurements) {
        measurements.append(QJsonObject{
            {QStringLiteral("test"), m.testIndex},
            {QStringLiteral("testName"), m.testName},
            {QStringLiteral("port"), m.port == 0 ? QJsonValue() : QJsonValue(m.port)},
            {QStringLiteral("description"), m.measured.description},
            {QStringLiteral("value"), optionalNumber(m.measured.value)},
            {QStringLiteral("unit"), m.measured.unit},
            {QStringLiteral("lower"), optionalNumber(m.measured.lower)},
            {QStringLiteral("upper"), optionalNumber(m.measured.upper)},
            {QStringLiteral("passed"), m.passed},
            {QStringLiteral("recorded"), time(m.recorded)},
        });
    }
    const QJsonObject pass{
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
        {QStringLiteral("archive"), p.archive},
        {QStringLiteral("verdict"), p.verdict.isEmpty() ? QJsonValue() : QJsonValue(p.verdict)},
        {QStringLiteral("complete"), !p.verdict.isEmpty()},
        {QStringLiteral("measurements"), measurements},
    };
    return QJsonDocument(pass).toJson(QJsonDocument::Compact);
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
