// An outside caller polls the status file while a run rewrites it: whatever
// moment it reads, it must find the four lines of one version whole.
//
// The test binary runs itself a second time as the writer (selected by an
// environment variable naming the folder and the most rewrites to make) and
// reads the file as fast as it can. However fast either side runs, the reader
// makes enough reads over enough versions before it tells the writer to stop.

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include "report_session.h"
#include "app/status_file.h"

namespace marlix::testing {
namespace {

const char* const kWriterVariable = "MARLIX_STATUS_WRITER";
constexpr int kMostRewrites = 20000;
constexpr qint64 kEnoughReads = 20000;
constexpr qsizetype kEnoughVersions = 50;

class StatusTornRead : public ReportTest {};

TEST_F(StatusTornRead, AReaderOnlyEverSeesAWholeFile) {
    const QString writerJob = qEnvironmentVariable(kWriterVariable);
    if (!writerJob.isEmpty()) {
        // The writer: "<folder>;<rewrites>". Alternating states, one second
        // apart, so consecutive versions differ in every line.
        const QStringList job = writerJob.split(QLatin1Char(';'));
        ASSERT_EQ(job.size(), 2);
        s.ResultsPath = job[0];
        const QString stop = s.ResultsPath + QStringLiteral("stop");
        const char* const states[] = {"Started", "PASS", "Started", "FAIL"};
        for (int i = 0; i < job[1].toInt() && !QFile::exists(stop); ++i) {
            WriteStatusFile(s, QLatin1String(states[i % 4]));
            clock.wait(1000, {});
        }
        return;
    }

    WriteStatusFile(s, QStringLiteral("Started"));  // the reader never finds no file
    QProcess writer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kWriterVariable), s.ResultsPath + QLatin1Char(';') + QString::number(kMostRewrites));
    writer.setProcessEnvironment(env);
    writer.setProcessChannelMode(QProcess::MergedChannels);
    writer.start(QStringLiteral("/proc/self/exe"),
                 {QStringLiteral("--gtest_filter=StatusTornRead.AReaderOnlyEverSeesAWholeFile")});
    ASSERT_TRUE(writer.waitForStarted(10000));

    static const QRegularExpression whole(QStringLiteral(
        "^\\[STATUS\\] (Started\\r\\n\\[RESULT\\] None|Finished\\r\\n\\[RESULT\\] (PASS|FAIL))\\r\\n"
        "\\[DATE\\] \\d\\d-\\d\\d-\\d{4}  \\[TIME\\] \\d\\d:\\d\\d:\\d\\d\\r\\n"
        "\\[NUMDATE\\] \\d+(\\.\\d+)?\\r\\n$"));
    const QString path = s.ResultsPath + QStringLiteral("MarlixStatus.txt");
    QSet<QByteArray> versions;
    qint64 reads = 0, torn = 0;
    QByteArray firstTorn;
    QElapsedTimer elapsed;
    elapsed.start();
    bool finished = false;
    while (!finished) {
        QFile file(path);
        QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<cannot open>");
        ++reads;
        if (!whole.match(QString::fromLatin1(text)).hasMatch()) {
            if (torn++ == 0) firstTorn = text;
        } else {
            versions.insert(text);
        }
        if (reads % 64 == 0) {
            if (reads >= kEnoughReads && versions.size() >= kEnoughVersions) {
                QFile stop(s.ResultsPath + QStringLiteral("stop"));
                stop.open(QIODevice::WriteOnly);
            }
            finished = writer.waitForFinished(0);
            if (!finished && elapsed.hasExpired(120000)) {
                writer.kill();
                writer.waitForFinished();
                FAIL() << "the writer did not finish within two minutes";
            }
        }
    }
    ASSERT_EQ(writer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(writer.exitCode(), 0) << "the writer failed:\n" << writer.readAll().toStdString();
    EXPECT_EQ(torn, 0) << "of " << reads << " reads; the first: \"" << firstTorn.toStdString() << '"';
    // The reader has to have raced the writer for the test to say anything.
    EXPECT_GE(reads, kEnoughReads);
    EXPECT_GE(versions.size(), kEnoughVersions) << "reads: " << reads;
    std::printf("%lld reads saw %lld versions\n", static_cast<long long>(reads),
                static_cast<long long>(versions.size()));
}

}  // namespace
}  // namespace marlix::testing
