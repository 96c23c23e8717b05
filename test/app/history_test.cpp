// The measurement history of whole passes: what it holds agrees with the
// log and the CSV file, and an end at any moment keeps all reported so far.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>
#include <csignal>

#include "app/program.h"
#include "app/session.h"
#include "app/history.h"
#include "reports/history_store.h"
#include "support/session_fixture.h"

using namespace marlix;
using marlix::testing::SessionFixture;

namespace {

QByteArray profileFile(const QString& path, const QJsonObject& extra = {}) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QJsonObject profile = QJsonDocument::fromJson(f.readAll()).object();
    for (auto it = extra.begin(); it != extra.end(); ++it) profile.insert(it.key(), it.value());
    return QJsonDocument(profile).toJson();
}

QList<PassRecord> readHistory(const QString& folder) {
    QString error;
    const auto store = HistoryStore::openLocal(folder + QLatin1String(kHistoryFileName), &error);
    if (!store) {
        ADD_FAILURE() << "history not readable: " << error.toStdString();
        return {};
    }
    return store->passes();
}

// The measurement lines of a results log: between the header's rule and the
// footer, every line that passes (seven blanks) or fails ("===>>> ").
QStringList measurementLines(const QStringList& log) {
    QStringList out;
    const qsizetype start = log.indexOf(QString(51, '='));
    for (qsizetype i = start + 1; i < log.size(); ++i) {
        if (log[i] == QString(22, '=')) break;
        if (log[i].startsWith("       ") || log[i].startsWith("===>>> ")) out << log[i];
    }
    return out;
}

bool near(double a, double b, double tolerance) { return std::fabs(a - b) <= tolerance; }

// What the log line's limit tail says must be the limits as compared:
// "Limit = A to B", "Limit = C +/- D" (an error within +/- D), or a single
// "Limit = L" that is the one limit, or half the width around an expected level.
void expectLimitsAsShown(const QString& line, const Measured& m) {
    static const QRegularExpression limitText(
        R"(Limit = (-?[\d.]+)(?: to (-?[\d.]+)| \+/- ([\d.]+))?\s*$)");
    const auto match = limitText.match(line);
    if (!match.hasMatch()) {
        EXPECT_FALSE(m.lower || m.upper) << "limits recorded but not shown: " << line.toStdString();
        return;
    }
    const double a = match.captured(1).toDouble();
    constexpr double tol = 1e-5;
    if (!match.captured(2).isEmpty()) {
        ASSERT_TRUE(m.lower && m.upper) << line.toStdString();
        EXPECT_TRUE(near(*m.lower, a, tol) && near(*m.upper, match.captured(2).toDouble(), tol))
            << line.toStdString();
    } else if (!match.captured(3).isEmpty()) {
        const double d = match.captured(3).toDouble();
        ASSERT_TRUE(m.lower && m.upper) << line.toStdString();
        EXPECT_TRUE(near(*m.lower, -d, tol) && near(*m.upper, d, tol)) << line.toStdString();
    } else if (m.lower && m.upper) {
        EXPECT_TRUE(near((*m.upper - *m.lower) / 2, a, tol)) << line.toStdString();
    } else {
        ASSERT_TRUE(m.lower || m.upper) << line.toStdString();
        EXPECT_TRUE(near(m.lower ? *m.lower : *m.upper, a, tol)) << line.toStdString();
    }
}

}  // namespace

TEST(History, WholePassOnEveryShippedProfileAgreesWithTheLogAndCsv) {
    const QDir profiles(QStringLiteral(MARLIX_SOURCE_DIR "/profiles"));
    const QStringList names = profiles.entryList({"*.json"}, QDir::Files);
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        SessionFixture f(profileFile(profiles.filePath(name)));
        f.post(ActionKind::Yes);  // go on after a lost phase lock
        f.endInput();
        RunProgram(*f.session, QStringLiteral("/AUTO /SPECS"));
        const QStringList log = f.logLines();
        const QList<PassRecord> passes = readHistory(f.session->ResultsPath);
        ASSERT_EQ(passes.size(), 1);
        const PassRecord& p = passes.first();
        EXPECT_EQ("[MARLIX RESULT] " + p.verdict, log.last());
        EXPECT_EQ(p.serial, f.session->info.Serial);
        EXPECT_EQ(p.loopNumber, 1);
        EXPECT_TRUE(p.ended.isValid());
        EXPECT_TRUE(p.archive.startsWith("Marlix_")) << p.archive.toStdString();
        EXPECT_TRUE(QFile::exists(f.session->ResultsPath + p.archive));

        // One record per log line, in order, each with the limits that line shows.
        const QStringList lines = measurementLines(log);
        ASSERT_EQ(p.measurements.size(), lines.size());
        QList<const MeasurementRecord*> withCsv;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const MeasurementRecord& m = p.measurements[i];
            SCOPED_TRACE(lines[i].toStdString());
            EXPECT_EQ(m.passed, !lines[i].startsWith("===>>> "));
            EXPECT_EQ(m.testName, f.session->TestName.at(m.testIndex));
            EXPECT_EQ(m.port == 0, m.testIndex < 3);
            expectLimitsAsShown(lines[i], m.measured);
            if (m.testIndex >= 2) withCsv << &m;  // System and Phase Lock write no CSV lines
        }

        // The CSV file: its lines between header and verdict, line for line.
        QStringList csv = f.csvLines().mid(7);
        ASSERT_TRUE(csv.last().startsWith("MARLIX RESULT, "));
        csv.removeLast();
        ASSERT_EQ(csv.size(), withCsv.size());
        for (qsizetype i = 0; i < csv.size(); ++i) {
            const Measured& m = withCsv[i]->measured;
            ASSERT_TRUE(csv[i].startsWith(m.description)) << csv[i].toStdString() << " / "
                                                          << m.description.toStdString();
            const QString rest = csv[i].mid(m.description.size());
            static const QRegularExpression number(R"(^(?:, |: | = )\s*(-?[\d.]+))");
            const auto match = number.match(rest);
            ASSERT_TRUE(match.hasMatch()) << csv[i].toStdString();
            ASSERT_TRUE(m.value);
            // The CSV shows the value rounded to hundredths at most.
            EXPECT_NEAR(match.captured(1).toDouble(), *m.value, 0.00501) << csv[i].toStdString();
        }
    }
}

namespace {

// The pass in the history after an end before the verdict.
void expectIncompleteWithEveryLoggedLine(const QString& folder, const QStringList& log) {
    const QList<PassRecord> passes = readHistory(folder);
    ASSERT_EQ(passes.size(), 1);
    const PassRecord& p = passes.first();
    EXPECT_TRUE(p.verdict.isEmpty());
    EXPECT_FALSE(p.ended.isValid());
    const QStringList lines = measurementLines(log);
    ASSERT_GT(lines.size(), 3);
    // Recorded just before its line is logged: a kill between the two leaves one more.
    ASSERT_GE(p.measurements.size(), lines.size());
    EXPECT_LE(p.measurements.size(), lines.size() + 1);
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_EQ(p.measurements[i].passed, !lines[i].startsWith("===>>> ")) << i;
}

}  // namespace

TEST(History, AnEndInTheMiddleKeepsAnIncompletePassWithAllReportedSoFar) {
    {
        SCOPED_TRACE("Exit in a wait");
        SessionFixture f;
        // Half-way through the pass, in a wait after a measurement.
        f.clock.at(9000, [&] { f.post(ActionKind::Exit); });
        EXPECT_EQ(RunProgram(*f.session, QStringLiteral("/AUTO")), 3);
        expectIncompleteWithEveryLoggedLine(f.session->ResultsPath, f.logLines());
    }
    {
        SCOPED_TRACE("analyzer fault");
        SessionFixture f(R"({"faults": [{"operation": "Measurement.GetTraceMean", "call": 12,
                             "description": "Receiver board not responding"}]})");
        f.endInput();
        EXPECT_EQ(RunProgram(*f.session, QStringLiteral("/AUTO")), 2);
        expectIncompleteWithEveryLoggedLine(f.session->ResultsPath, f.logLines());
    }
}

TEST(History, AKilledProgramLeavesAReadableHistory) {
    QTemporaryDir dir;
    QFile profile(dir.path() + "/profile.json");
    ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
    profile.write("{\"directoryPath\": \"" + dir.path().toUtf8() + "\"}");
    profile.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MARLIX_ANALYZER", profile.fileName());
    env.insert("MARLIX_TIME_SCALE", "0.05");
    env.insert("XDG_CONFIG_HOME", dir.path() + "/config");
    env.remove("MARLIX_HISTORY");
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(MARLIX_PROGRAM), {"--console", "/AUTO"});
    ASSERT_TRUE(p.waitForStarted());
    const QString folder = dir.path() + "/Service/Results/T4412A_MY61100123/";
    QStringList log;
    for (int tries = 0; tries < 600 && measurementLines(log).size() < 12; ++tries) {
        QThread::msleep(20);
        QFile f(folder + "MarlixLog.txt");
        if (f.open(QIODevice::ReadOnly)) log = QString::fromLocal8Bit(f.readAll()).split("\r\n");
    }
    ::kill(pid_t(p.processId()), SIGKILL);
    ASSERT_TRUE(p.waitForFinished());
    QFile f(folder + "MarlixLog.txt");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    log = QString::fromLocal8Bit(f.readAll()).split("\r\n");
    expectIncompleteWithEveryLoggedLine(folder, log);
}

TEST(History, AnUnwritableHistoryIsReportedOnceAndTheCheckGoesOn) {
    SessionFixture f;
    QStringList problems;
    QObject::connect(&f.window, &WindowModel::historyProblem,
                     [&](const QString& text) { problems << text; });
    // A folder where the database file should be: it can be neither made nor opened.
    ASSERT_TRUE(QDir().mkpath(f.dir.path() + "/Service/Results/T4412A_MY61100123/" + kHistoryFileName));
    f.endInput();
    EXPECT_EQ(RunProgram(*f.session, QStringLiteral("/AUTO /LOOP 2")), 0);
    ASSERT_EQ(problems.size(), 1) << problems.join('\n').toStdString();
    EXPECT_TRUE(problems[0].startsWith("The measurement history \"" + f.session->ResultsPath +
                                       kHistoryFileName + "\" cannot be written: "))
        << problems[0].toStdString();
    EXPECT_EQ(f.logLines().last(), "[MARLIX RESULT] PASS");
    EXPECT_EQ(f.csvLines().last(), "MARLIX RESULT, PASS");
}

// Files made before measurements were kept in the tree of their key alone
// hold them in a table with a separate key index: passes go on being
// recorded into such a file, and both old and new read back whole.
TEST(History, AFileOfTheEarlierLayoutGoesOnBeingRecorded) {
    SessionFixture f;
    const QString folder = f.dir.path() + "/Service/Results/T4412A_MY61100123/";
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "earlier-layout");
        db.setDatabaseName(folder + kHistoryFileName);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        for (const char* statement :
             {"PRAGMA journal_mode=WAL",
              "CREATE TABLE marlix_pass (id TEXT PRIMARY KEY, model TEXT, serial TEXT, firmware TEXT, "
              "options TEXT, program_version TEXT, host TEXT, started TEXT, ended TEXT, loop_number INTEGER, "
              "archive TEXT, verdict TEXT, sent INTEGER NOT NULL DEFAULT 0)",
              "CREATE TABLE marlix_measurement (pass_id TEXT NOT NULL REFERENCES marlix_pass(id), "
              "sequence INTEGER NOT NULL, test_index INTEGER, test_name TEXT, port INTEGER, description TEXT, "
              "value DOUBLE PRECISION, unit TEXT, lower_limit DOUBLE PRECISION, upper_limit DOUBLE PRECISION, "
              "passed INTEGER, recorded TEXT, PRIMARY KEY (pass_id, sequence))",
              "INSERT INTO marlix_pass (id, serial, started, ended, verdict) VALUES "
              "('earlier', 'MY61100123', '2026-01-02T03:04:05.000Z', '2026-01-02T03:05:00.000Z', 'PASS')",
              "INSERT INTO marlix_measurement (pass_id, sequence, description, value, passed) VALUES "
              "('earlier', 1, 'Source power', -10.5, 1)"})
            ASSERT_TRUE(q.exec(statement)) << statement;
    }
    QSqlDatabase::removeDatabase("earlier-layout");
    f.endInput();
    EXPECT_EQ(RunProgram(*f.session, QStringLiteral("/AUTO")), 0);
    const QList<PassRecord> passes = readHistory(folder);
    ASSERT_EQ(passes.size(), 2);
    ASSERT_EQ(passes[0].measurements.size(), 1);
    EXPECT_EQ(passes[0].measurements[0].measured.description, "Source power");
    EXPECT_EQ(passes[1].verdict, "PASS");
    EXPECT_EQ(passes[1].measurements.size(), measurementLines(f.logLines()).size());
}
