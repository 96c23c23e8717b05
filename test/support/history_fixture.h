#pragma once

// A small recorded history in a temporary analyzer data folder, and the
// program run on it: two instruments, four passes of MY1 with one
// measurement drifting toward its limit, one pass of MY2.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "app/history.h"
#include "reports/history_store.h"

namespace marlix::testing {

class HistoryCommandFixture : public ::testing::Test {
protected:
    void SetUp() override {
        QFile profile(dir.path() + "/profile.json");
        ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
        profile.write("{\"directoryPath\": \"" + dir.path().toUtf8() + "\"}");
        profile.close();
        // Two instruments: four passes of one, one of the other.
        record("T4412A_MY1", "MY1", {{0.2, 0.3, 0.45, 0.6}, {0.7, 0.7, 0.71, 0.7}, {150, 150, 151, 150}});
        record("T4412A_MY2", "MY2", {{0.1}, {0.1}, {150}});
    }

    // rows: values per pass of "drifting" (<= 1), "steady" (<= 1), "range" (>= 100).
    void record(const QString& folder, const QString& serial, const QList<QList<double>>& rows) {
        recordIn(dir.path() + "/Service/Results/" + folder, serial, rows);
    }
    void recordIn(const QString& path, const QString& serial, const QList<QList<double>>& rows) {
        ASSERT_TRUE(QDir().mkpath(path));
        QString error;
        const auto store = HistoryStore::openLocal(path + "/" + kHistoryFileName, &error);
        ASSERT_TRUE(store) << error.toStdString();
        const char* names[] = {"Receiver B pk-pk level", "Receiver R2 pk-pk level", "Dynamic Range on B"};
        for (qsizetype i = 0; i < rows[0].size(); ++i) {
            PassRecord p;
            p.id = serial + "-" + QString::number(i);
            p.model = "T4412A";
            p.serial = serial;
            p.started = firstDay.addDays(i);
            p.loopNumber = 1;
            ASSERT_TRUE(store->putPass(p, false));
            for (int m = 0; m < 3; ++m) {
                MeasurementRecord r;
                r.testIndex = m == 2 ? 5 : 3;
                r.port = 1;
                r.measured = {names[m], rows[m][i], "dB", m == 2 ? std::optional<double>(100) : std::nullopt,
                              m == 2 ? std::nullopt : std::optional<double>(1)};
                r.passed = true;
                ASSERT_TRUE(store->putMeasurement(p.id, m + 1, r));
            }
            ASSERT_TRUE(store->finishPass(p.id, "PASS", p.started.addSecs(60)));
        }
    }

    struct Out {
        int status = -1;
        QByteArray out, err;
    };
    // `user`: run as that user (the test runs as root).
    Out run(const QStringList& args, const QString& user = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("MARLIX_ANALYZER", dir.path() + "/profile.json");
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        env.remove("MARLIX_HISTORY");
        // The network analyzer's histories: under the local data folder.
        env.insert("XDG_DATA_HOME", dir.path() + "/data");
        QProcess p;
        p.setProcessEnvironment(env);
        if (user.isEmpty())
            p.start(QStringLiteral(MARLIX_PROGRAM), args);
        else
            p.start("runuser", QStringList{"-u", user, "--", QStringLiteral(MARLIX_PROGRAM)} + args);
        Out o;
        if (!p.waitForFinished(60000)) {
            p.kill();
            ADD_FAILURE() << "the program did not end";
            return o;
        }
        o.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        o.out = p.readAllStandardOutput();
        o.err = p.readAllStandardError();
        return o;
    }

    QTemporaryDir dir;
    // Recent enough for a trend's default window whenever the tests run.
    const QDateTime firstDay = QDateTime(QDate::currentDate().addDays(-30), QTime(9, 0), Qt::UTC);
};

}  // namespace marlix::testing
