#include "reports/history_files.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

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
        const auto store = HistoryStore::openReadOnly(file, &why);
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

}  // namespace marlix
