/*
 * Builds a Profile from JSON, rejecting any unknown key or ill-typed value with a ProfileError
 * that names the source and the dotted key path; anything left out keeps its default.
 * ParseProfileJson checks the top-level keys against kKeys, reads the port count before anything
 * that depends on it, reads each given key through the Reader helpers, and ends with complete(),
 * which pads power limits and receivers to the port count. The Profile methods also resolve
 * default locations: a per-user data folder, and a help page copied there from the program's
 * resources the first time it is asked for.
 */
#include "sim/profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <climits>
#include <cmath>

#include "instrument/program_files.h"
#include "sim/faults.h"
#include "sim/journal.h"
#include "sim/receivers.h"
#include "sim/simulated_analyzer.h"

namespace marlix::sim {

QString Profile::defaultAbus() {
    // The middle of each node's accepted range, in node order: raw counts for
    // ground and the 5 V reference, volts, amperes and degrees otherwise.
    static const double kReadings[] = {32768, 1.5,   49100, 1.8,  11.8, 1.55, 41.5, 0.55,
                                       1.2,   44.25, 22.5,  15,   -4.2, 5.4,  -6.5, -15,
                                       1.2,   3.3,   24.5,  16.3, -5.1, 6.2,  -7.5, -16.4};
    QStringList parts;
    // Each reading goes through JournalNumber, so whole values carry no decimal point (32768 stays
    // "32768", 1.5 stays "1.5"), and the parts are joined by commas with no spaces.
    for (double r : kReadings) parts << JournalNumber(r);
    return parts.join(u',');
}

ReceiverProfile Profile::defaultReceiver(bool reference) {
    // The three values fill level, flatness and flatness26 in that order; reference receivers get
    // the smaller offsets.
    return reference ? ReceiverProfile{-0.42, 0.35, 0.9} : ReceiverProfile{-0.85, 1.24, 4.6};
}

QString Profile::defaultDirectoryPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Marlix Simulated Analyzer");
}

QString Profile::defaultHelpFile() const {
    return directory() + QStringLiteral("/help/marlix-help.html");
}

ReceiverProfile Profile::receiver(const QString& name) const {
    const auto it = receivers.constFind(name);
    if (it != receivers.constEnd()) return *it;
    // A name that is not in the map gets the default for its kind; a name that parses as no
    // receiver gets the test-receiver default, because id is empty.
    const auto id = ParseReceiverName(name, ports);
    return defaultReceiver(id && id->reference);
}

QString Profile::directory() const {
    return directoryPath.isEmpty() ? defaultDirectoryPath() : directoryPath;
}

QString Profile::help() const {
    if (!helpFile.isEmpty()) return helpFile;
    // Like the application's own help, the page lives in its data folder
    // (never in the folder the program was built in, which the machine it
    // runs on need not have); it is put there when first asked for.
    const QString path = defaultHelpFile();
    // The copy is attempted only when no file is there, so a page already in place is kept. The
    // steps short-circuit, and the path is returned even if the folder or the copy failed and no
    // file exists there. A successful copy gets owner read/write and read for group and others.
    if (!QFile::exists(path) && QDir().mkpath(QFileInfo(path).path()) &&
        QFile::copy(QStringLiteral(":/marlix/marlix-help.html"), path))
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                        QFile::ReadOther);
    return path;
}

void Profile::complete() {
    while (powerLimits.size() < ports) powerLimits << PortPowerLimit{};
    // Entries already present are kept. Each missing name is filled through receiver(), which,
    // because the name is not yet in the map, yields the default for the receiver's kind.
    for (const QString& name : ReceiverNames(ports))
        if (!receivers.contains(name)) receivers.insert(name, receiver(name));
}

namespace {

// Reads typed values and names the key of any that does not fit.
class Reader {
  public:
    explicit Reader(const QString& source) : source_(source) {}

    // Being noreturn lets callers use fail() as a guard with no return after it. For example, it
    // produces: profile x.json: key "ports" must be an integer from 1 to 32.
    [[noreturn]] void fail(const QString& key, const QString& what) const {
        throw ProfileError(QStringLiteral("profile %1: key \"%2\" %3").arg(source_, key, what));
    }

    double number(const QJsonValue& v, const QString& key) const {
        if (!v.isDouble()) fail(key, QStringLiteral("must be a number"));
        return v.toDouble();
    }
    double numberAtLeast(const QJsonValue& v, const QString& key, double low,
                         bool inclusive) const {
        // A non-number becomes NaN, which fails either comparison, so a wrong type and a value out
        // of range share one message.
        const double d = v.isDouble() ? v.toDouble() : NAN;
        if (!(inclusive ? d >= low : d > low))
            fail(key, QStringLiteral("must be a number %1 %2")
                          .arg(inclusive ? QStringLiteral("not below") : QStringLiteral("above"))
                          .arg(JournalNumber(low)));
        return d;
    }
    qint64 integer(const QJsonValue& v, const QString& key, qint64 low, qint64 high,
                   const QString& orElse = {}) const {
        // NaN fails d == trunc(d), as does a fraction such as 2.5. Infinity passes the
        // whole-number test but fails the upper bound.
        const double d = v.isDouble() ? v.toDouble() : NAN;
        if (!(d == std::trunc(d) && d >= static_cast<double>(low) &&
              d <= static_cast<double>(high)))
            fail(key, QStringLiteral("must be an integer from %1 to %2%3")
                          .arg(low)
                          .arg(high)
                          .arg(orElse));
        // The checks above keep d whole and within [low, high], so the cast is exact for the
        // bounds used here, up to UINT_MAX; for example, 3.0 gives 3.
        return static_cast<qint64>(d);
    }
    QString string(const QJsonValue& v, const QString& key) const {
        if (!v.isString()) fail(key, QStringLiteral("must be a string"));
        return v.toString();
    }
    bool boolean(const QJsonValue& v, const QString& key) const {
        if (!v.isBool()) fail(key, QStringLiteral("must be true or false"));
        return v.toBool();
    }
    QJsonArray array(const QJsonValue& v, const QString& key, const QString& of) const {
        if (!v.isArray()) fail(key, QStringLiteral("must be an array of ") + of);
        return v.toArray();
    }
    // An object whose keys are all among `known`.
    QJsonObject object(const QJsonValue& v, const QString& key, const QStringList& known) const {
        if (!v.isObject()) fail(key, QStringLiteral("must be an object"));
        const QJsonObject o = v.toObject();
        // Each unknown key is reported with its full path, for example "powerLimits[0].levl".
        for (const QString& k : o.keys())
            if (!known.contains(k)) fail(key + u'.' + k, QStringLiteral("is not known"));
        return o;
    }
    QStringList strings(const QJsonValue& v, const QString& key) const {
        QStringList out;
        const QJsonArray a = array(v, key, QStringLiteral("strings"));
        // Elements are checked one by one so that an error names the index, as in "errorQueue[2]".
        for (qsizetype i = 0; i < a.size(); ++i) out << string(a[i], indexed(key, i));
        return out;
    }
    std::array<double, 2> range(const QJsonValue& v, const QString& key) const {
        const QJsonArray a = array(v, key, QStringLiteral("two numbers, [min, max]"));
        if (a.size() != 2) fail(key, QStringLiteral("must be an array of two numbers, [min, max]"));
        const std::array<double, 2> r{number(a[0], indexed(key, 0)), number(a[1], indexed(key, 1))};
        // Equal bounds such as [0, 0] are accepted; only a min above the max fails.
        if (r[0] > r[1]) fail(key, QStringLiteral("must give its min before its max"));
        return r;
    }
    template <std::size_t N>
    std::array<double, N> numbers(const QJsonValue& v, const QString& key) const {
        const QString what = QStringLiteral("%1 numbers").arg(N);
        const QJsonArray a = array(v, key, what);
        // The count must match exactly: attenuatorErrors takes eight numbers and traceNoise takes
        // two.
        if (a.size() != static_cast<qsizetype>(N)) fail(key, QStringLiteral("must hold ") + what);
        std::array<double, N> out{};
        for (std::size_t i = 0; i < N; ++i)
            out[i] = number(a[static_cast<qsizetype>(i)], indexed(key, static_cast<qsizetype>(i)));
        return out;
    }

    static QString indexed(const QString& key, qsizetype i) {
        // For example, key "faults" with i = 1 gives "faults[1]".
        return QStringLiteral("%1[%2]").arg(key).arg(i);
    }

  private:
    QString source_;
};

// These are all the top-level keys ParseProfileJson accepts; any other key fails before any value
// is read.
const QStringList kKeys{"identity",
                        "options",
                        "ports",
                        "sourcePower",
                        "maxFrequency",
                        "presetStartFrequency",
                        "presetStopFrequency",
                        "directoryPath",
                        "helpFile",
                        "errorQueue",
                        "abus",
                        "hwerr",
                        "powerLimits",
                        "receivers",
                        "noiseFloor",
                        "attenuatorErrors",
                        "traceNoise",
                        "sweepStability",
                        "noise",
                        "seed",
                        "faults",
                        "resources"};

QString readAbus(const Reader& r, const QJsonValue& v) {
    // A string is taken verbatim as the reply text. An array must hold numbers, which are
    // rewritten in journal form and joined by commas, so [1.5, 2.0] becomes "1.5,2".
    if (v.isString()) return v.toString();
    const QJsonArray a = r.array(v, QStringLiteral("abus"), QStringLiteral("numbers or a string"));
    QStringList parts;
    for (qsizetype i = 0; i < a.size(); ++i)
        parts << JournalNumber(r.number(a[i], Reader::indexed(QStringLiteral("abus"), i)));
    return parts.join(u',');
}

QStringList readHwerr(const Reader& r, const QJsonValue& v) {
    const QString key = QStringLiteral("hwerr");
    const QJsonArray a = r.array(v, key, QStringLiteral("integers or strings"));
    // An empty list is refused, so at least one reply is always available.
    if (a.isEmpty()) r.fail(key, QStringLiteral("must hold at least one reply"));
    QStringList out;
    for (qsizetype i = 0; i < a.size(); ++i) {
        // String entries are kept as given. Numbers must be whole, from INT_MIN to UINT_MAX, and
        // are stored as decimal text, so -1 and 4294967295 are both accepted.
        if (a[i].isString()) {
            out << a[i].toString();
            continue;
        }
        // A hardware word may be given signed or as an unsigned 32-bit value.
        out << QString::number(r.integer(a[i], Reader::indexed(key, i), INT_MIN, UINT_MAX,
                                         QStringLiteral(", or a string")));
    }
    return out;
}

QList<PortPowerLimit> readPowerLimits(const Reader& r, const QJsonValue& v, int ports) {
    const QString key = QStringLiteral("powerLimits");
    const QJsonArray a = r.array(v, key, QStringLiteral("objects, one per port"));
    // Fewer entries than ports are allowed; complete() pads the rest with default limits.
    if (a.size() > ports)
        r.fail(key,
               QStringLiteral("has %1 entries for a %2-port analyzer").arg(a.size()).arg(ports));
    QList<PortPowerLimit> out;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const QString k = Reader::indexed(key, i);
        const QJsonObject o =
            r.object(a[i], k, {QStringLiteral("enabled"), QStringLiteral("level")});
        PortPowerLimit limit;
        // Fields left out keep PortPowerLimit's defaults: disabled, at 30 dBm.
        if (o.contains(u"enabled")) limit.enabled = r.boolean(o[u"enabled"], k + ".enabled");
        if (o.contains(u"level")) limit.level = r.number(o[u"level"], k + ".level");
        out << limit;
    }
    return out;
}

QMap<QString, ReceiverProfile> readReceivers(const Reader& r, const QJsonValue& v, int ports) {
    const QString key = QStringLiteral("receivers");
    const QStringList fields{QStringLiteral("level"), QStringLiteral("flatness"),
                             QStringLiteral("flatness26")};
    if (!v.isObject()) r.fail(key, QStringLiteral("must be an object"));
    const QJsonObject all = v.toObject();
    QMap<QString, ReceiverProfile> out;
    for (auto it = all.begin(); it != all.end(); ++it) {
        const QString k = key + u'.' + it.key();
        // Names are checked against the port count read earlier. On a two-port analyzer "R3" and
        // "C" are accepted, but "a1" is rejected.
        const auto id = ParseReceiverName(it.key(), ports);
        if (!id) r.fail(k, QStringLiteral("is not a receiver of a %1-port analyzer").arg(ports));
        const QJsonObject o = r.object(it.value(), k, fields);
        // Starting from the default for the receiver's kind means an entry overrides only the
        // fields it names.
        ReceiverProfile p = Profile::defaultReceiver(id->reference);
        if (o.contains(u"level")) p.level = r.number(o[u"level"], k + ".level");
        if (o.contains(u"flatness"))
            p.flatness = r.numberAtLeast(o[u"flatness"], k + ".flatness", 0, true);
        if (o.contains(u"flatness26"))
            p.flatness26 = r.numberAtLeast(o[u"flatness26"], k + ".flatness26", 0, true);
        out.insert(it.key(), p);
    }
    return out;
}

SweepStabilityProfile readSweepStability(const Reader& r, const QJsonValue& v) {
    const QString key = QStringLiteral("sweepStability");
    const QJsonObject o = r.object(
        v, key, {QStringLiteral("offset"), QStringLiteral("normal"), QStringLiteral("fast")});
    SweepStabilityProfile s;
    if (o.contains(u"offset")) s.offset = r.number(o[u"offset"], key + ".offset");
    if (o.contains(u"normal")) s.normal = r.range(o[u"normal"], key + ".normal");
    if (o.contains(u"fast")) s.fast = r.range(o[u"fast"], key + ".fast");
    return s;
}

QList<FaultProfile> readFaults(const Reader& r, const QJsonValue& v) {
    const QString key = QStringLiteral("faults");
    const QJsonArray a = r.array(v, key, QStringLiteral("objects"));
    QList<FaultProfile> out;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const QString k = Reader::indexed(key, i);
        const QJsonObject o = r.object(a[i], k,
                                       {QStringLiteral("operation"), QStringLiteral("call"),
                                        QStringLiteral("description"), QStringLiteral("repeat")});
        FaultProfile f;
        // operation is the one required field of a fault; call, description and repeat have
        // defaults.
        if (!o.contains(u"operation")) r.fail(k + ".operation", QStringLiteral("is missing"));
        f.operation = r.string(o[u"operation"], k + ".operation");
        // An operation the analyzer never counts is refused here, so a misspelt name cannot
        // produce a fault that never fires.
        if (!IsOperation(f.operation))
            r.fail(k + ".operation",
                   QStringLiteral("names no operation of the simulated analyzer: \"%1\" (write "
                                  "\"Object.Operation\" as in the journal)")
                       .arg(f.operation));
        // Calls are counted from 1, which is the first call; 0 and negative values fail.
        if (o.contains(u"call")) f.call = int(r.integer(o[u"call"], k + ".call", 1, INT_MAX));
        // Without a description, the text names the operation, for example "Simulated fault in
        // Channel.SetSpan".
        f.description = o.contains(u"description")
                            ? r.string(o[u"description"], k + ".description")
                            : QStringLiteral("Simulated fault in ") + f.operation;
        if (o.contains(u"repeat")) f.repeat = r.boolean(o[u"repeat"], k + ".repeat");
        out << f;
    }
    return out;
}

}  // namespace

Profile ParseProfileJson(const QByteArray& json, const QString& source) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // The message gives the byte offset at which parsing stopped.
    if (error.error != QJsonParseError::NoError)
        throw ProfileError(QStringLiteral("profile %1: not valid JSON: %2 at offset %3")
                               .arg(source, error.errorString())
                               .arg(error.offset));
    if (!doc.isObject())
        throw ProfileError(QStringLiteral("profile %1: must hold one JSON object").arg(source));
    const QJsonObject o = doc.object();
    const Reader r(source);
    // Unknown top-level keys are reported before any value is read, so a misspelt key fails even
    // when every value is valid.
    for (const QString& k : o.keys())
        if (!kKeys.contains(k)) r.fail(k, QStringLiteral("is not a profile key"));

    Profile p;
    const auto has = [&](const char* k) { return o.contains(QLatin1String(k)); };
    const auto at = [&](const char* k) { return o.value(QLatin1String(k)); };
    // The port count first: the receiver names and power limits depend on it.
    if (has("ports")) p.ports = int(r.integer(at("ports"), "ports", 1, 32));
    if (has("identity")) p.identity = r.string(at("identity"), "identity");
    if (has("options")) p.options = r.string(at("options"), "options");
    if (has("sourcePower")) p.sourcePower = r.number(at("sourcePower"), "sourcePower");
    if (has("maxFrequency"))
        p.maxFrequency = r.numberAtLeast(at("maxFrequency"), "maxFrequency", 0, false);
    if (has("presetStartFrequency"))
        p.presetStartFrequency =
            r.numberAtLeast(at("presetStartFrequency"), "presetStartFrequency", 0, false);
    // Without its own key, the stop frequency follows maxFrequency (given or default) rather than
    // the struct's own default. When given, it must not be below the start: start 1e6 with stop
    // 5e5 fails.
    p.presetStopFrequency = has("presetStopFrequency")
                                ? r.numberAtLeast(at("presetStopFrequency"), "presetStopFrequency",
                                                  p.presetStartFrequency, true)
                                : p.maxFrequency;
    if (has("directoryPath")) p.directoryPath = r.string(at("directoryPath"), "directoryPath");
    if (has("helpFile")) p.helpFile = r.string(at("helpFile"), "helpFile");
    if (has("errorQueue")) p.errorQueue = r.strings(at("errorQueue"), "errorQueue");
    if (has("abus")) p.abus = readAbus(r, at("abus"));
    if (has("hwerr")) p.hwerr = readHwerr(r, at("hwerr"));
    if (has("powerLimits")) p.powerLimits = readPowerLimits(r, at("powerLimits"), p.ports);
    if (has("receivers")) p.receivers = readReceivers(r, at("receivers"), p.ports);
    if (has("noiseFloor")) p.noiseFloor = r.number(at("noiseFloor"), "noiseFloor");
    if (has("attenuatorErrors"))
        p.attenuatorErrors = r.numbers<8>(at("attenuatorErrors"), "attenuatorErrors");
    if (has("traceNoise")) {
        p.traceNoise = r.numbers<2>(at("traceNoise"), "traceNoise");
        // Each value must be at least 0. The check reuses numberAtLeast on the number already
        // read, discards the result and relies only on its throw.
        for (int i = 0; i < 2; ++i)
            r.numberAtLeast(p.traceNoise[i], Reader::indexed("traceNoise", i), 0, true);
    }
    if (has("sweepStability")) p.sweepStability = readSweepStability(r, at("sweepStability"));
    if (has("noise")) p.noise = r.numberAtLeast(at("noise"), "noise", 0, true);
    // The seed spans the full quint32 range, 0 to UINT_MAX.
    if (has("seed")) p.seed = quint32(r.integer(at("seed"), "seed", 0, UINT_MAX));
    if (has("faults")) p.faults = readFaults(r, at("faults"));
    if (has("resources")) p.resources = r.strings(at("resources"), "resources");
    // complete() runs last so that it pads to the final port count and fills only the receivers
    // the profile left out.
    p.complete();
    return p;
}

}  // namespace marlix::sim
