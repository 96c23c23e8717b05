/*
 * Names recorded measurements and formats their numbers for history readers. MeasurementName looks
 * first in a per-thread cache, then asks nameFromTable. nameFromTable tries the wording table for
 * that test index, fills the name's \1, \2 slots from the pattern's groups and slugs the result; a
 * description no wording fits is slugged whole. MeasurementKey joins test, port and that name.
 */
#include "reports/measurement_text.h"

#include <QHash>
#include <QPair>
#include <QRegularExpression>
#include <array>
#include <cmath>

#include "instrument/number_text.h"

namespace marlix {

namespace {

// nameFromTable walks kWordings in order, and the first entry whose test equals the index and
// whose pattern matches gives the name.
struct Wording {
    int test;  // -1: any
    const char* pattern;
    const char* name;  // \1, \2 ... taken from the pattern's groups
};

// Older wordings stay listed beside the new ones, so a history recorded by
// an older version keys its lines as today's does.
const std::array<Wording, 12> kWordings{{
    {0, R"(^Node (.+)$)", "node-\\1"},
    {0, R"(^All node voltages$)", "all-nodes"},
    {1, R"(^Phase lock$)", "phase-lock"},
    {2, R"(^Rcvr Cal (\S+) Mean level$)", "\\1-mean-level"},
    {3, R"(^Receiver (\S+) pk-pk level to 26\.5 ?GHz$)", "\\1-pkpk-26g"},
    {3, R"(^Receiver (\S+) pk-pk level$)", "\\1-pkpk"},
    {3, R"(^Receiver (\S+) Mean error$)", "\\1-mean-error"},
    {4, R"(^Port \d+ Atten(?:uation)? stage: (\d+) mean \d+ GHz error$)", "stage-\\1-error"},
    {5, R"(^Dynamic Range on (\S+)$)", "\\1-dynamic-range"},
    {6, R"(^20-26\.5 ?GHz Trace Noise on Input (\S+)$)", "\\1-trace-noise-26g"},
    {6, R"(^Trace Noise on Input (\S+)$)", "\\1-trace-noise"},
    {7, R"(^(Normal|Fast) Sweep: (\d+) points at (\d+) KHz$)", "\\1-\\2pt-\\3k"},
}};

// Lower-cases the text and turns each run of characters other than a-z, digits, '.' and '+' into
// one '-', then strips '-' from both ends: "Receiver R1 pk-pk level" becomes
// "receiver-r1-pk-pk-level".
QString slug(const QString& text) {
    static const QRegularExpression other(QStringLiteral("[^a-z0-9.+]+"));
    QString s = text.toLower().replace(other, QStringLiteral("-"));
    while (s.startsWith(QLatin1Char('-'))) s.remove(0, 1);
    while (s.endsWith(QLatin1Char('-'))) s.chop(1);
    return s;
}

}  // namespace

namespace {

QString nameFromTable(int testIndex, const QString& description) {
    // Built once, on first call, in the same positions as kWordings, so compiled[i] is always the
    // pattern of kWordings[i].
    static const auto compiled = [] {
        std::array<QRegularExpression, kWordings.size()> out;
        for (std::size_t i = 0; i < kWordings.size(); ++i)
            out[i] = QRegularExpression(QString::fromLatin1(kWordings[i].pattern));
        return out;
    }();
    for (std::size_t i = 0; i < kWordings.size(); ++i) {
        const Wording& w = kWordings[i];
        if (w.test != testIndex) continue;
        const QRegularExpressionMatch match = compiled[i].match(description);
        if (!match.hasMatch()) continue;
        QString name = QString::fromLatin1(w.name);
        // Groups are replaced from the highest down, so "\1" cannot eat the start of "\10". For
        // example, "Fast Sweep: 201 points at 10 KHz" gives "Fast-201pt-10k".
        for (int i = match.lastCapturedIndex(); i >= 1; --i)
            name.replace(QStringLiteral("\\%1").arg(i), match.captured(i));
        // The filled name is slugged too, so captured text such as "R1" ends up as "r1" and
        // "Fast-201pt-10k" as "fast-201pt-10k".
        return slug(name);
    }
    return slug(description);
}

}  // namespace

// A history repeats a few dozen descriptions over and over.
QString MeasurementName(int testIndex, const QString& description) {
    // Each thread has its own cache, so no lock is needed. Past 4096 entries it is emptied whole,
    // which keeps its size bounded.
    thread_local QHash<QPair<int, QString>, QString> known;
    const QPair<int, QString> key(testIndex, description);
    const auto it = known.constFind(key);
    if (it != known.cend()) return *it;
    if (known.size() > 4096) known.clear();
    return *known.insert(key, nameFromTable(testIndex, description));
}

// Test 3, port 1, "Receiver R1 pk-pk level" gives "3:1:r1-pkpk".
QString MeasurementKey(const MeasurementRecord& m) {
    return QStringLiteral("%1:%2:%3").arg(m.testIndex).arg(m.port).arg(
        MeasurementName(m.testIndex, m.measured.description));
}

QString ShownNumber(double value) {
    if (std::isnan(value)) return QStringLiteral("nan");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    // When narrowing to float and widening back gives the same double, the value is held in single
    // precision and is written from the float. 0.1 as a true double does not survive that round
    // trip and is written with 15 digits.
    const float single = static_cast<float>(value);
    const QString text = static_cast<double>(single) == value ? SignedBlankNumber(single)
                                                              : SignedBlankNumber(value);
    // Drops the blank that the signed-blank form puts where a sign would go.
    return text.trimmed();
}

}  // namespace marlix
