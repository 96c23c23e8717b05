// /QUICK: a pass without the waits that only pace the screen, and otherwise
// the same pass, file for file.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <map>

#include "app/history.h"
#include "app/program.h"
#include "app/screen_pacing.h"
#include "app/startup.h"
#include "reports/history_files.h"
#include "support/session_fixture.h"

using namespace marlix;
using marlix::testing::SessionFixture;

namespace {

QByteArray faultyDemo() {
    QFile f(QStringLiteral(MARLIX_SOURCE_DIR "/profiles/faulty-demo.json"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Archive names carry the minute the pass ended, and a suffix when another
// pass ended in that minute before it; the exit title of a failed pass its time.
QString withoutDates(QString text) {
    static const QRegularExpression archive(QStringLiteral("__\\d{3,4} [AP]M( \\(\\d+\\))?"));
    static const QRegularExpression dated(
        QStringLiteral("^(Performed on: |Performed, |\\[DATE\\] |\\[NUMDATE\\]|! Loops Completed at, ).*$"),
        QRegularExpression::MultilineOption);
    static const QRegularExpression exitTitle(QStringLiteral("FAILED! - at [^\"]*"));
    text.replace(archive, QStringLiteral("__<time>"));
    text.replace(exitTitle, QStringLiteral("FAILED! - at <time>"));
    text.replace(dated, QStringLiteral("\\1<date>"));
    return text;
}

// The first line where two texts part, or nothing when they are the same.
std::string firstDifference(const QStringList& a, const QStringList& b) {
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        if (a.value(i) != b.value(i) || i >= a.size() || i >= b.size())
            return QStringLiteral("line %1: \"%2\" / \"%3\"").arg(i + 1).arg(a.value(i), b.value(i)).toStdString();
    }
    return {};
}

struct ProgramRun {
    int status = -1;
    std::map<qint64, int> waits;  // timed waits by length
    qint64 waitedMs = 0;
    std::map<QString, QString> files;  // name (dates aside) -> text (dates aside)
    QStringList archives;
    QStringList history;  // one line per pass, dates and ids aside
    QStringList journal;  // every analyzer operation, in order
    int passLines = 0, failureLines = 0, testsRun = 0, stabilityLines = 0;
};

ProgramRun runProgram(const QString& commandLine, int lostLockAnswers) {
    SessionFixture f(faultyDemo());
    for (int i = 0; i < lostLockAnswers; ++i) f.post(ActionKind::Yes);
    f.endInput();
    ProgramRun r;
    r.status = RunProgram(*f.session, commandLine);
    r.waits = f.clock.timedWaits();
    r.waitedMs = f.clock.totalWaitedMs();
    for (QString call : f.analyzer->journal())
        r.journal << withoutDates(call.replace(f.dir.path(), QLatin1String("<folder>")));

    const QDir folder(f.session->ResultsPath);
    for (const QString& name : folder.entryList(QDir::Files)) {
        if (name.startsWith(QLatin1String(kHistoryFileName))) continue;
        if (name.startsWith(QLatin1String("Marlix_"))) r.archives << name;
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        r.files[withoutDates(name)] += withoutDates(QString::fromLocal8Bit(file.readAll()));
    }
    QString error;
    for (PassRecord pass :
         ReadHistory({folder.filePath(QLatin1String(kHistoryFileName))}, {}, &error)) {
        pass.id.clear();
        pass.started = pass.ended = QDateTime();
        pass.archive = withoutDates(pass.archive);
        for (MeasurementRecord& m : pass.measurements) {
            m.recorded = QDateTime();
            (m.passed ? r.passLines : r.failureLines) += 1;
        }
        r.history << QString::fromUtf8(PassJsonLine(pass));
    }
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();

    // Each archive is the log of one pass. Every cell a test closes has its
    // banner there, once for each port it runs on.
    for (const QString& archive : r.archives) {
        QStringList tests;
        for (const QString& line : f.fileLines(archive)) {
            if (line.startsWith(QLatin1String("Beginning of ")) && !tests.contains(line)) tests << line;
            static const QRegularExpression stability(QStringLiteral("^       (Normal|Fast) Sweep: "));
            if (stability.match(line).hasMatch()) ++r.stabilityLines;
        }
        r.testsRun += int(tests.size());
    }
    return r;
}

}  // namespace

TEST(QuickSwitch, IsFoundInAnyLetterCase) {
    for (const char* cmd : {"/QUICK", "/quick", "/AUTO /Quick /EXIT", "/AUTO/qUiCk", ""}) {
        SCOPED_TRACE(cmd);
        SessionSettings st;
        WindowState w;
        ParseCommandLine(QString::fromLatin1(cmd), st, w);
        const bool given = *cmd != '\0';
        EXPECT_EQ(st.Quick, given);
        EXPECT_EQ(w.quickPass, given);
        EXPECT_EQ(st.AutoRun, QByteArray(cmd).toUpper().contains("/AUTO"));
    }
}

// A failing automatic pass and a failing loop run of three, each with and
// without /QUICK. Every timed wait is tallied by its kind, and the count of
// each kind follows from what the files say happened.
TEST(QuickSwitch, LeavesOutOnlyThePacingWaitsAndChangesNoFile) {
    struct Case {
        const char* commandLine;
        int passes;
        int status;
    } cases[] = {{"/AUTO", 1, 1}, {"/LOOP 3", 3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        const ProgramRun normal = runProgram(QLatin1String(c.commandLine), c.passes);
        const ProgramRun quick = runProgram(QLatin1String(c.commandLine) + QLatin1String(" /QUICK"), c.passes);
        ASSERT_EQ(normal.status, c.status);
        ASSERT_GT(normal.failureLines, 0);
        ASSERT_GT(normal.stabilityLines, 0);

        struct Kind {
            const char* what;
            qint64 ms;
            int count;
            bool kept;
        };
        const auto ms = [](PacingWait w) { return qint64(PacingMs(w)); };
        const Kind kinds[] = {
            {"after a pass line", ms(PacingWait::PassLine), normal.passLines, false},
            {"after a failure", ms(PacingWait::Failure), normal.failureLines, false},
            {"after a cell is closed", ms(PacingWait::CellClosed), normal.testsRun, false},
            {"before the archive copy", ms(PacingWait::BeforeArchive), c.passes, false},
            {"after the archive copy", ms(PacingWait::AfterArchive), c.passes, false},
            {"before the end or the next pass", ms(PacingWait::BeforeEnd), c.passes, false},
            // The analyzer's own: after the first preset, and after the
            // sweeps of System and Phase Lock in every pass.
            {"after a preset or a sweep", 100, 1 + 2 * c.passes, true},
            {"before each pair of stability sweeps", 250, normal.stabilityLines, true},
        };
        std::map<qint64, int> all, kept;
        qint64 keptMs = 0, leftOutMs = 0;
        for (const Kind& k : kinds) {
            all[k.ms] += k.count;
            if (k.kept) kept[k.ms] += k.count;
            (k.kept ? keptMs : leftOutMs) += k.ms * k.count;
        }
        EXPECT_EQ(normal.waits, all);
        EXPECT_EQ(quick.waits, kept);
        EXPECT_EQ(quick.waitedMs, keptMs);
        EXPECT_EQ(normal.waitedMs, keptMs + leftOutMs);

        EXPECT_EQ(quick.status, normal.status);
        EXPECT_EQ(firstDifference(quick.journal, normal.journal), "");
        EXPECT_EQ(firstDifference(quick.history, normal.history), "");
        ASSERT_EQ(quick.files.size(), normal.files.size());
        for (const auto& [name, text] : normal.files) {
            ASSERT_TRUE(quick.files.count(name)) << name.toStdString();
            EXPECT_EQ(firstDifference(quick.files.at(name).split('\n'), text.split('\n')), "") << name.toStdString();
        }
        // Quick passes end within the same minute, and each keeps its own archive.
        EXPECT_EQ(quick.archives.size(), c.passes);
        if (c.passes > 1) {
            EXPECT_EQ(quick.archives.filter(QStringLiteral(" (2).txt")).size(), 1);
        }
        EXPECT_EQ(quick.history.size(), c.passes);
    }
}
