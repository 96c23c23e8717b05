// Every analyzer operation of a full automatic pass, made to fail once: the
// program must still end, say why, and keep every line it had written.
//
// A healthy reference run on fixed virtual time gives the journal of the pass
// and, at every pump of events, how far the log had got. Each operation is
// then failed at its first call inside one phase of the run:
//   start-up     (before the pass)   -> error, status 2, no results written
//   pass                             -> error, status 2, the log a whole-line
//                                       prefix of the reference log holding all
//                                       it held before the failing call; inside
//                                       the Phase Lock test's guarded sweeps its
//                                       own handling instead (below)
//   exit record  (after the verdict) -> swallowed: the pass's own status, no
//                                       error shown, the files complete

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/program.h"
#include "app/session.h"
#include "support/session_fixture.h"

using namespace marlix;
using marlix::testing::SessionFixture;

namespace {

// The status file also goes to the per-user settings; keep this executable's
// runs out of the real ones. The folder lives as long as the process.
void isolateSettings() {
    static QTemporaryDir dir;
    static const bool done = [] {
        for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope, dir.path());
        return true;
    }();
    (void)done;
}

// Ends the whole test process when one run hangs: the sweep then fails loudly
// instead of stalling CI until its global timeout.
class Watchdog {
public:
    Watchdog(std::chrono::seconds limit, std::string what) : what_(std::move(what)) {
        thread_ = std::thread([this, limit] {
            std::unique_lock lock(mutex_);
            if (!cv_.wait_for(lock, limit, [this] { return done_; })) {
                std::fprintf(stderr, "HANG: %s did not end within %lld s\n", what_.c_str(),
                             static_cast<long long>(limit.count()));
                std::fflush(stderr);
                std::abort();
            }
        });
    }
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        cv_.notify_one();
        thread_.join();
    }

private:
    std::string what_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread thread_;
};

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray profileWith(const QJsonArray& faults) {
    QFile file(QStringLiteral(MARLIX_SOURCE_DIR "/profiles/healthy-4port-26g.json"));
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read the 4-port profile");
    QJsonObject profile = QJsonDocument::fromJson(file.readAll()).object();
    profile.insert(QStringLiteral("noise"), 0);
    if (!faults.isEmpty()) profile.insert(QStringLiteral("faults"), faults);
    return QJsonDocument(profile).toJson(QJsonDocument::Compact);
}

QString operationOf(const QString& journalLine) {
    return journalLine.left(journalLine.indexOf(QLatin1Char('(')));
}

// The journal line of a call as it reads when the call fails.
QString failedLine(const QString& healthyLine, const QString& description) {
    const qsizetype result = healthyLine.indexOf(QLatin1String(") -> "));
    const QString call = result < 0 ? healthyLine : healthyLine.left(result + 1);
    return call + QStringLiteral(" !! ") + description;
}

QStringList crlfLines(QByteArray bytes) {
    if (bytes.isEmpty()) return {};
    if (bytes.endsWith("\r\n")) bytes.chop(2);
    return QString::fromLocal8Bit(bytes).split(QStringLiteral("\r\n"));
}

// The results folder differs from run to run; the journal names it.
QStringList withoutFolder(QStringList journal, const QString& folder) {
    for (QString& line : journal) line.replace(folder, QStringLiteral("<folder>"));
    return journal;
}

// The first line where two journals part, for the message.
std::string firstDifference(const QStringList& a, const QStringList& b) {
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        if (a.value(i) != b.value(i))
            return QStringLiteral("line %1: \"%2\" vs \"%3\"").arg(i + 1).arg(a.value(i), b.value(i)).toStdString();
    }
    return "none";
}

struct Outcome {
    int status = -1;
    QStringList errors;
    QList<MessageBox> boxes;
    QStringList journal;
    QByteArray log, csv, statusFile;
    bool logExists = false;
    qint64 virtualMs = 0;
    int pumps = 0;
    // At every pump: journal lines so far and log bytes so far.
    std::vector<std::pair<qsizetype, qint64>> progress;
};

// One program run, in-process on virtual time, with the input already ended
// so that any question left open is answered No.
Outcome runOnce(const QJsonArray& faults, int pumpLimit, const std::string& what) {
    SessionFixture f(profileWith(faults));
    Outcome o;
    QObject::connect(&f.window, &WindowModel::errorShown, [&](const QString& d) { o.errors << d; });
    QObject::connect(&f.window, &WindowModel::messageBoxShown,
                     [&](const MessageBox& b) { o.boxes << b; });
    // Known before start-up has made it: the profile's model and serial.
    const QString logPath = f.dir.path() + QStringLiteral("/Service/Results/T4414A_MY61100456/MarlixLog.txt");
    f.clock.onEvents([&] {
        o.progress.emplace_back(f.analyzer->journal().size(), QFileInfo(logPath).size());
        // A run that keeps pumping without end is a hang on virtual time.
        if (pumpLimit > 0 && f.clock.eventPumps() > pumpLimit)
            throw std::runtime_error("runaway: the run keeps waiting without end");
    });
    f.endInput();
    {
        Watchdog dog(std::chrono::seconds(120), what);
        o.status = RunProgram(*f.session, QStringLiteral("/AUTO"));
    }
    o.journal = withoutFolder(f.analyzer->journal(), f.dir.path());
    o.logExists = QFileInfo::exists(logPath);
    o.log = readAll(logPath);
    o.csv = readAll(QFileInfo(logPath).path() + QStringLiteral("/MarlixLog.csv"));
    o.statusFile = readAll(QFileInfo(logPath).path() + QStringLiteral("/MarlixStatus.txt"));
    o.virtualMs = f.clock.nowMs();
    o.pumps = f.clock.eventPumps();
    return o;
}

enum class Phase { StartUp, Pass, ExitRecord };

const char* phaseName(Phase p) {
    switch (p) {
        case Phase::StartUp: return "start-up";
        case Phase::Pass: return "pass";
        case Phase::ExitRecord: return "exit record";
    }
    return "?";
}

struct Case {
    Phase phase;
    QString operation;
    int call = 0;        // 1-based count of the operation in the whole run
    qsizetype line = 0;  // its index in the reference journal
};

class FaultSweep : public ::testing::Test {
protected:
    static void SetUpTestSuite() { isolateSettings(); }

    // What a faulty run has to show, given the reference. Returns the reasons
    // it did not hold; empty when it held.
    QStringList check(const Case& c, const QString& description, const Outcome& o,
                      bool phaseLockWording) const {
        QStringList why;
        auto expect = [&](bool ok, const QString& reason) {
            if (!ok) why << reason;
        };

        // The fault happened where it was meant to, and the run up to it was
        // the reference run.
        expect(o.journal.size() > c.line &&
                   o.journal.mid(0, c.line) == reference.journal.mid(0, c.line) &&
                   o.journal.at(c.line) == failedLine(reference.journal.at(c.line), description),
               QStringLiteral("the fault did not strike at journal line %1").arg(c.line + 1));
        expect(o.virtualMs <= reference.virtualMs,
               QStringLiteral("took %1 ms of program time, the healthy run %2 ms")
                   .arg(o.virtualMs)
                   .arg(reference.virtualMs));

        // Files: whole lines only, and each a prefix of the reference.
        const QStringList refLog = crlfLines(reference.log);
        const QStringList log = crlfLines(o.log);
        for (const auto& [name, bytes] : {std::pair{"log", o.log}, std::pair{"CSV", o.csv}}) {
            expect(bytes.isEmpty() || bytes.endsWith("\r\n"),
                   QStringLiteral("the %1 ends in a half-written line").arg(QLatin1String(name)));
        }
        if (!o.statusFile.isEmpty()) {
            const QStringList status = crlfLines(o.statusFile);
            expect(o.statusFile.endsWith("\r\n") && status.size() == 4,
                   QStringLiteral("the status file is not four whole lines"));
        }
        const QStringList csv = crlfLines(o.csv);
        const QStringList refCsv = crlfLines(reference.csv);
        expect(csv == refCsv.mid(0, csv.size()), QStringLiteral("the CSV is not a prefix of the healthy CSV"));

        // Everything the log held before the failing call is still there.
        qint64 heldBefore = 0;
        for (const auto& [journalLines, logBytes] : reference.progress)
            if (journalLines <= c.line) heldBefore = logBytes;
        const qint64 kept = o.log.size();
        expect(kept >= heldBefore, QStringLiteral("the log lost lines: %1 bytes kept, %2 written before the fault")
                                       .arg(kept)
                                       .arg(heldBefore));

        auto boxTitled = [&](const char* title) {
            for (const MessageBox& b : o.boxes)
                if (b.title == QLatin1String(title)) return &b;
            return static_cast<const MessageBox*>(nullptr);
        };

        switch (c.phase) {
            case Phase::StartUp:
                expect(o.status == 2, QStringLiteral("status %1, not 2").arg(o.status));
                expect(o.errors == QStringList{description},
                       QStringLiteral("errors shown: [%1]").arg(o.errors.join(QStringLiteral(" | "))));
                expect(!o.logExists, QStringLiteral("a log was written although start-up failed"));
                break;
            case Phase::Pass: {
                if (phaseLockWording) {
                    // Lost lock: a failing line, the question, and with no
                    // answer the operator's stop.
                    const MessageBox* box = boxTitled("Phase Lock Lost!");
                    expect(box && box->buttons == BoxButtons::YesNo,
                           QStringLiteral("no Yes/No box for the lost lock"));
                    expect(o.status == 3, QStringLiteral("status %1, not 3").arg(o.status));
                    expect(o.errors.isEmpty(), QStringLiteral("an error was shown as well"));
                    expect(!log.isEmpty() && log.last() == QLatin1String("===>>> Phase lock lost during full sweep!") &&
                               log.mid(0, log.size() - 1) == refLog.mid(0, log.size() - 1),
                           QStringLiteral("the log is not the healthy prefix and the lost-lock line"));
                    break;
                }
                expect(o.status == 2, QStringLiteral("status %1, not 2").arg(o.status));
                expect(log == refLog.mid(0, log.size()), QStringLiteral("the log is not a prefix of the healthy log"));
                const MessageBox* unexpected = boxTitled("Unexpected Error");
                if (unexpected) {
                    // The Phase Lock test reports it in its own box and ends.
                    expect(unexpected->text.contains(description),
                           QStringLiteral("the Unexpected Error box does not name the fault"));
                    expect(o.errors.isEmpty(), QStringLiteral("an error was shown as well"));
                    const QStringList banners = log.filter(QStringLiteral("Beginning of "));
                    expect(!banners.isEmpty() && banners.last() == QLatin1String("Beginning of Phase Lock test."),
                           QStringLiteral("an Unexpected Error box outside the Phase Lock test"));
                } else {
                    expect(o.errors == QStringList{description},
                           QStringLiteral("errors shown: [%1]").arg(o.errors.join(QStringLiteral(" | "))));
                }
                break;
            }
            case Phase::ExitRecord:
                expect(o.status == reference.status,
                       QStringLiteral("status %1, the healthy run %2").arg(o.status).arg(reference.status));
                expect(o.errors.isEmpty() && o.boxes.isEmpty(), QStringLiteral("the swallowed error was shown"));
                expect(o.log == reference.log && o.csv == reference.csv,
                       QStringLiteral("the files differ from the healthy run's"));
                break;
        }
        return why;
    }

    Outcome reference;
};

TEST_F(FaultSweep, EveryOperationOfAFullPassFailsCleanly) {
    // Start-up alone, to find where the pass begins in the journal.
    qsizetype passBegins = 0;
    QStringList startUpJournal;
    {
        SessionFixture f(profileWith({}));
        f.startUp();
        startUpJournal = withoutFolder(f.analyzer->journal(), f.dir.path());
        passBegins = startUpJournal.size();
    }
    reference = runOnce({}, 0, "the healthy run");
    ASSERT_EQ(reference.status, 0);
    ASSERT_TRUE(reference.errors.isEmpty()) << reference.errors.join(" | ").toStdString();
    ASSERT_TRUE(reference.log.endsWith("[MARLIX RESULT] PASS\r\n"));
    ASSERT_TRUE(reference.journal.mid(0, passBegins) == startUpJournal)
        << "start-up runs other calls with /AUTO: "
        << firstDifference(reference.journal.mid(0, passBegins), startUpJournal);
    // The exit record follows the last wait of the run.
    ASSERT_FALSE(reference.progress.empty());
    const qsizetype exitBegins = reference.progress.back().first;
    ASSERT_LT(passBegins, exitBegins);
    ASSERT_LT(exitBegins, reference.journal.size()) << "no exit record in the journal";

    std::vector<Case> cases;
    for (const auto& [phase, from, to] :
         {std::tuple{Phase::StartUp, qsizetype(0), passBegins}, std::tuple{Phase::Pass, passBegins, exitBegins},
          std::tuple{Phase::ExitRecord, exitBegins, reference.journal.size()}}) {
        std::map<QString, int> counted;  // calls of each operation so far in the run
        QSet<QString> taken;
        for (qsizetype i = 0; i < to; ++i) {
            const QString op = operationOf(reference.journal.at(i));
            const int call = ++counted[op];
            if (i >= from && !taken.contains(op)) {
                taken.insert(op);
                cases.push_back({phase, op, call, i});
            }
        }
    }

    const int pumpLimit = 4 * reference.pumps + 1000;
    int tried[3] = {}, held[3] = {}, phaseLockTried = 0, phaseLockHeld = 0;
    QSet<QString> passOperations, allOperations;
    QStringList guardedOperations;  // whose fault fell inside the Phase Lock test's guard
    for (const QString& line : reference.journal) allOperations.insert(operationOf(line));

    for (const Case& c : cases) {
        const QString description =
            QStringLiteral("Simulated fault in %1 at call %2").arg(c.operation).arg(c.call);
        const QJsonArray faults{QJsonObject{{"operation", c.operation}, {"call", c.call}, {"description", description}}};
        const std::string what = (c.operation + QStringLiteral(" call %1 (").arg(c.call)).toStdString() +
                                 phaseName(c.phase) + ")";
        const Outcome o = runOnce(faults, pumpLimit, what);
        const QStringList why = check(c, description, o, false);
        const int p = static_cast<int>(c.phase);
        ++tried[p];
        if (c.phase == Phase::Pass) passOperations.insert(c.operation);
        if (why.isEmpty()) {
            ++held[p];
        } else {
            ADD_FAILURE() << what << ": " << why.join("; ").toStdString();
        }

        // Inside the Phase Lock test's guard the wording decides: a lost lock
        // is a failing measurement and a question, not an error.
        bool guarded = false;
        for (const MessageBox& b : o.boxes) guarded |= b.title == QLatin1String("Unexpected Error");
        if (!guarded) continue;
        const QString lockLost = QStringLiteral("Phase lock lost on source (%1)").arg(c.operation);
        const QJsonArray lockFault{QJsonObject{{"operation", c.operation}, {"call", c.call}, {"description", lockLost}}};
        const Outcome lost = runOnce(lockFault, pumpLimit, what + " with a lost lock");
        const QStringList lostWhy = check(c, lockLost, lost, true);
        ++phaseLockTried;
        guardedOperations << c.operation;
        if (lostWhy.isEmpty()) {
            ++phaseLockHeld;
        } else {
            ADD_FAILURE() << what << " with a lost lock: " << lostWhy.join("; ").toStdString();
        }
    }

    // Every operation the run used was tried in the pass, or (used only
    // outside it) in start-up or the exit record.
    QSet<QString> covered;
    for (const Case& c : cases) covered.insert(c.operation);
    EXPECT_TRUE(covered == allOperations);

    const int total = tried[0] + tried[1] + tried[2] + phaseLockTried;
    const int totalHeld = held[0] + held[1] + held[2] + phaseLockHeld;
    std::printf("Fault sweep: %lld distinct operations in the run, %lld of them in the pass.\n"
                "Fault sweep: tried %d faults, %d held (start-up %d/%d, pass %d/%d, "
                "exit record %d/%d, lost phase lock %d/%d).\n"
                "Fault sweep: inside the Phase Lock test's guard: %s.\n",
                static_cast<long long>(allOperations.size()), static_cast<long long>(passOperations.size()),
                total, totalHeld, held[0], tried[0], held[1], tried[1], held[2], tried[2], phaseLockHeld,
                phaseLockTried, qPrintable(guardedOperations.join(QStringLiteral(", "))));
    std::fflush(stdout);
    RecordProperty("tried", total);
    RecordProperty("held", totalHeld);
    EXPECT_GT(tried[1], 0);
    EXPECT_EQ(totalHeld, total);
}

}  // namespace
