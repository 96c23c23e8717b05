// The built program against a disk that refuses it: a results folder it may
// not write and a file size limit that stops a write part-way. The program
// must say why on standard error, end with status 2, and leave whole lines.
//
// Permission bits do not stop root, and CI runs the tests as root, so there
// the program runs as the unprivileged user 65534; run as anybody else it
// keeps its own user and the bits apply to it.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;
const QString kInstrumentFolder = QStringLiteral("T4412A_MY61100123");

bool asRoot() { return geteuid() == 0; }

struct Outcome {
    int status = -1;
    QString err;
};

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Lines of a CR LF file without their ends.
QList<QByteArray> lines(const QByteArray& bytes) {
    QList<QByteArray> out;
    qsizetype from = 0;
    for (qsizetype end; (end = bytes.indexOf("\r\n", from)) >= 0; from = end + 2)
        out << bytes.mid(from, end - from);
    if (from < bytes.size()) out << bytes.mid(from);  // an unended last line
    return out;
}

// The header's date line holds the time of the run; the two runs compared
// here are seconds apart.
bool sameLine(const QByteArray& a, const QByteArray& b) {
    for (const char* dated : {"Performed on: ", "Performed, "})
        if (a.startsWith(dated) && b.startsWith(dated)) return true;
    return a == b;
}

class DiskFaults : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The unprivileged child has to reach its program, profile and folders.
        chmod(QFile::encodeName(dir.path()).constData(), 0755);
        data = dir.path() + QStringLiteral("/data");
        config = dir.path() + QStringLiteral("/config");
        ASSERT_TRUE(QDir().mkpath(data));
        ASSERT_TRUE(QDir().mkpath(config));
        giveToChild(config);
        QFile profile(dir.path() + QStringLiteral("/profile.json"));
        ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
        profile.write("{\"directoryPath\": \"" + data.toUtf8() + "\", \"noise\": 0}");
        profile.close();
        chmod(QFile::encodeName(profile.fileName()).constData(), 0644);
        // A build folder under a private home would keep that user out.
        program = dir.path() + QStringLiteral("/marlix");
        ASSERT_TRUE(QFile::copy(QStringLiteral(MARLIX_PROGRAM), program));
        chmod(QFile::encodeName(program).constData(), 0755);
    }

    void TearDown() override {
        // Give write access back so the folder can be removed by a non-root user.
        for (const QString& d : readOnly) chmod(QFile::encodeName(d).constData(), 0755);
        if (HasFailure()) {
            dir.setAutoRemove(false);
            std::printf("kept for inspection: %s\n", qPrintable(dir.path()));
        }
    }

    // The child's user owns this folder (so it may write there).
    void giveToChild(const QString& path) {
        if (asRoot()) {
            ASSERT_EQ(chown(QFile::encodeName(path).constData(), kNobody, kNobody), 0);
        }
    }
    // Nobody but root may write here, and the child is not root.
    void makeReadOnly(const QString& path) {
        ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0555), 0);
        readOnly << path;
    }
    QString results() const { return data + QStringLiteral("/Service/Results/") + kInstrumentFolder + QLatin1Char('/'); }

    // An automatic pass of the built program; fileSizeLimit > 0 caps every
    // file it writes at that many bytes.
    Outcome run(rlim_t fileSizeLimit = 0) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MARLIX_ANALYZER"), dir.path() + QStringLiteral("/profile.json"));
        env.remove(QStringLiteral("MARLIX_ANALYZER_JOURNAL"));
        env.insert(QStringLiteral("MARLIX_TIME_SCALE"), QStringLiteral("0"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        env.insert(QStringLiteral("HOME"), config);
        QProcess p;
        p.setProcessEnvironment(env);
        p.setChildProcessModifier([fileSizeLimit] {
            // Between fork and exec: only async-signal-safe calls.
            if (asRoot()) {
                if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(126);
            }
            if (fileSizeLimit > 0) {
                const rlimit limit{fileSizeLimit, fileSizeLimit};
                if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
                // The write then fails with EFBIG instead of killing the program.
                signal(SIGXFSZ, SIG_IGN);
            }
        });
        p.start(program,
                {QStringLiteral("--console"), QStringLiteral("/AUTO")});
        p.closeWriteChannel();
        Outcome o;
        if (!p.waitForStarted(30000)) {
            ADD_FAILURE() << "the program did not start: " << p.errorString().toStdString();
            return o;
        }
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "the program did not end";
            return o;
        }
        o.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        o.err = QString::fromLocal8Bit(p.readAllStandardError());
        return o;
    }

    QTemporaryDir dir;
    QString data, config, program;
    QStringList readOnly;
};

TEST_F(DiskFaults, ReadOnlyFoldersEndTheRunWithTheirReason) {
    // A data folder nobody may write: the results folder cannot be made.
    makeReadOnly(data);
    const Outcome noFolder = run();
    EXPECT_EQ(noFolder.status, 2) << qPrintable(noFolder.err);
    EXPECT_EQ(noFolder.err, QStringLiteral("Error: Cannot create the folder \"%1/Service/\": Permission denied\n").arg(data))
        << qPrintable(noFolder.err);
    EXPECT_EQ(QDir(data).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
    readOnly.clear();
    ASSERT_EQ(chmod(QFile::encodeName(data).constData(), 0755), 0);

    // The instrument's folder exists, with an earlier log, but may not be
    // written: the first file of the pass fails and the old log stays as it was.
    ASSERT_TRUE(QDir().mkpath(results()));
    const QByteArray earlier = "          Operator's Check Results\r\n[MARLIX RESULT] PASS\r\n";
    {
        QFile old(results() + QStringLiteral("MarlixLog.txt"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(earlier);
    }
    makeReadOnly(results());
    const Outcome noFiles = run();
    EXPECT_EQ(noFiles.status, 2) << qPrintable(noFiles.err);
    EXPECT_TRUE(noFiles.err.startsWith(QStringLiteral("Error: Cannot write \"%1MarlixStatus.txt\": ").arg(results())))
        << qPrintable(noFiles.err);
    EXPECT_EQ(noFiles.err.count(QLatin1Char('\n')), 1) << qPrintable(noFiles.err);
    EXPECT_EQ(readAll(results() + QStringLiteral("MarlixLog.txt")), earlier);
    EXPECT_EQ(QDir(results()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"MarlixLog.txt"});
}

TEST_F(DiskFaults, AFullDiskKeepsEveryWholeLineWrittenBeforeIt) {
    giveToChild(data);
    const Outcome healthy = run();
    ASSERT_EQ(healthy.status, 0) << qPrintable(healthy.err);
    const QByteArray fullLog = readAll(results() + QStringLiteral("MarlixLog.txt"));
    const QByteArray fullCsv = readAll(results() + QStringLiteral("MarlixLog.csv"));
    const QList<QByteArray> logLines = lines(fullLog);
    ASSERT_GT(logLines.size(), 20);
    ASSERT_LT(fullCsv.size(), fullLog.size() * 2 / 3) << "the log has to reach the limit first";

    // The limit falls in the middle of a long line two thirds into the log,
    // where the CSV is still well below it: that line's write fails part-way.
    qsizetype start = 0, cut = -1;
    for (qsizetype i = 0; i < logLines.size(); start += logLines[i].size() + 2, ++i) {
        if (start >= fullLog.size() * 2 / 3 && logLines[i].size() >= 30) {
            cut = i;
            break;
        }
    }
    ASSERT_GE(cut, 0);
    const rlim_t limit = rlim_t(start + logLines[cut].size() / 2);

    for (const QString& name : QDir(results()).entryList(QDir::Files)) QFile::remove(results() + name);
    const Outcome full = run(limit);
    EXPECT_EQ(full.status, 2) << qPrintable(full.err);
    EXPECT_EQ(full.err, QStringLiteral("Error: Cannot write \"%1MarlixLog.txt\": File too large\n").arg(results()))
        << qPrintable(full.err);

    // Every line before the one that did not fit, whole, and nothing of it.
    const QByteArray log = readAll(results() + QStringLiteral("MarlixLog.txt"));
    EXPECT_TRUE(log.endsWith("\r\n")) << "the log ends in a half-written line: ..."
                                      << log.right(40).toStdString();
    const QList<QByteArray> kept = lines(log);
    ASSERT_EQ(kept.size(), cut) << "lines kept, against lines that fitted under the limit";
    for (qsizetype i = 0; i < cut; ++i)
        EXPECT_TRUE(sameLine(kept[i], logLines[i])) << "line " << i + 1 << ": " << kept[i].toStdString();

    // The CSV lost nothing: its lines so far, each whole.
    const QByteArray csv = readAll(results() + QStringLiteral("MarlixLog.csv"));
    EXPECT_TRUE(csv.endsWith("\r\n"));
    const QList<QByteArray> csvKept = lines(csv), csvAll = lines(fullCsv);
    ASSERT_LE(csvKept.size(), csvAll.size());
    EXPECT_GT(csvKept.size(), 7) << "the CSV holds the measurements made before the failure";
    for (qsizetype i = 0; i < csvKept.size(); ++i)
        EXPECT_TRUE(sameLine(csvKept[i], csvAll[i])) << csvKept[i].toStdString();
    EXPECT_FALSE(csv.contains("MARLIX RESULT"));

    // A limit below the status file's four lines: the pass cannot even say it
    // started. The status file a caller polls stays the earlier one, whole,
    // with nothing half-written beside it, and the earlier log is not touched.
    const QByteArray status = readAll(results() + QStringLiteral("MarlixStatus.txt"));
    // The full log ended the pass before its verdict: the status says so.
    ASSERT_TRUE(status.startsWith("[STATUS] Finished\r\n[RESULT] None\r\n")) << status.toStdString();
    const Outcome noStatus = run(rlim_t(status.size() / 2));
    EXPECT_EQ(noStatus.status, 2) << qPrintable(noStatus.err);
    EXPECT_EQ(noStatus.err,
              QStringLiteral("Error: Cannot write \"%1MarlixStatus.txt\": File too large\n").arg(results()))
        << qPrintable(noStatus.err);
    EXPECT_EQ(readAll(results() + QStringLiteral("MarlixStatus.txt")), status);
    EXPECT_EQ(readAll(results() + QStringLiteral("MarlixLog.txt")), log);
    // The history database is the earlier run's, closed whole.
    EXPECT_EQ(QDir(results()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"MarlixHistory.db", "MarlixLog.csv", "MarlixLog.txt", "MarlixStatus.txt"}));
}

}  // namespace
