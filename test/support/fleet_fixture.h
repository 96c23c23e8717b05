/*
 * Runs the program as a child process against the throwaway PostgreSQL cluster, in a temporary
 * folder. start writes a profile pointing at that folder and points the configuration, home, data
 * and history locations at the folder and the cluster. finish waits for the process, collects its
 * output and deletes it, so each pointer from start goes to finish exactly once. fleet and
 * fleetPasses open the cluster's database directly, to check what the program stored.
 */
#pragma once

// The program run against a throwaway PostgreSQL cluster as its fleet
// database, in a temporary analyzer data folder.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "reports/history_store.h"
#include "support/throwaway_cluster.h"

namespace marlix::testing {

using Cluster = marlix::testing::ThrowawayCluster;

struct Outcome {
    // -1 when the process crashed, was killed or did not end normally.
    int status = -1;
    QString out, err;
};

class FleetHistory : public ::testing::Test {
protected:
    QProcess* start(const QStringList& args, const QString& timeScale, const QString& url = {}) {
        QFile profile(dir.path() + "/profile.json");
        // The profile is written only on the first start, so later starts in a test share it.
        if (!profile.exists() && profile.open(QIODevice::WriteOnly)) {
            profile.write("{\"directoryPath\": \"" + dir.path().toUtf8() + "\"}");
            profile.close();
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("MARLIX_ANALYZER", profile.fileName());
        env.insert("MARLIX_TIME_SCALE", timeScale);
        env.insert("XDG_CONFIG_HOME", dir.path() + "/config");
        env.insert("HOME", dir.path());
        env.insert("XDG_DATA_HOME", dir.path() + "/data");
        // An empty url means the test's own cluster.
        env.insert("MARLIX_HISTORY", url.isEmpty() ? cluster.url() : url);
        auto* p = new QProcess;
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(MARLIX_PROGRAM), args);
        return p;
    }
    Outcome finish(QProcess* p) {
        Outcome r;
        p->closeWriteChannel();
        // Waits up to 180 s. A hung process is killed, reaped and reported as a failure.
        if (!p->waitForFinished(180000)) {
            p->kill();
            p->waitForFinished();
            ADD_FAILURE() << "the program did not end";
        }
        r.status = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
        r.out = QString::fromLocal8Bit(p->readAllStandardOutput());
        r.err = QString::fromLocal8Bit(p->readAllStandardError());
        delete p;
        return r;
    }
    // A failure to open is reported as a test failure, and the caller gets null.
    std::unique_ptr<HistoryStore> fleet() {
        QString error;
        const auto target = ParseFleetUrl(cluster.url(), &error);
        auto store = HistoryStore::openFleet(*target, &error);
        if (!store) ADD_FAILURE() << error.toStdString();
        return store;
    }
    // Gives an empty list when the store cannot be opened.
    QList<PassRecord> fleetPasses() {
        QString error;
        const auto target = ParseFleetUrl(cluster.url(), &error);
        const auto fleet = HistoryStore::openFleet(*target, &error);
        if (!fleet) {
            ADD_FAILURE() << error.toStdString();
            return {};
        }
        return fleet->passes();
    }
    QString localFile() const {
        return dir.path() + "/Service/Results/T4412A_MY61100123/" + kHistoryFileName;
    }

    QTemporaryDir dir;
    Cluster cluster;
};


}  // namespace marlix::testing
