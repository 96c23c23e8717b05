// The fleet database for real: a throwaway PostgreSQL cluster in a
// temporary folder (its own socket folder and a free port on loopback; no
// system service is touched) takes the passes of a loop run until it is
// stopped mid-loop; the sync then sends the passes it missed, each once.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <thread>
#include <vector>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "app/history.h"
#include "reports/history_store.h"

using namespace marlix;

namespace {

QString postgresBin() {
    for (const char* version : {"15", "16", "17", "14", "13"}) {
        const QString dir = QStringLiteral("/usr/lib/postgresql/%1/bin/").arg(version);
        if (QFile::exists(dir + "initdb")) return dir;
    }
    return {};
}

// A port on loopback that nobody listens on now.
quint16 freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    quint16 port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

// A cluster of its own. The server refuses to run as root, so a root test
// run starts it as "nobody".
class Cluster {
public:
    Cluster() {
        bin_ = postgresBin();
        if (bin_.isEmpty()) return;
        asNobody_ = ::geteuid() == 0;
        if (asNobody_) {
            const passwd* nobody = ::getpwnam("nobody");
            if (!nobody || ::chown(QFile::encodeName(dir_.path()).constData(), nobody->pw_uid,
                                   nobody->pw_gid) != 0)
                return;
        }
        port_ = freePort();
        if (port_ == 0) return;
        ok_ = run("initdb", {"-D", data(), "-U", "marlix", "--auth=trust", "-E", "UTF8",
                             "--no-sync", "--no-instructions"}) &&
              start();
    }
    ~Cluster() {
        if (running_) stop();
    }
    bool ok() const { return ok_; }
    QString error() const { return error_; }
    QString url() const {
        return QStringLiteral("postgresql://marlix@127.0.0.1:%1/postgres").arg(port_);
    }
    bool start() {
        running_ = run("pg_ctl", {"-D", data(), "-l", dir_.path() + "/server.log", "-w", "-t", "60",
                                  "-o", QStringLiteral("-k %1 -p %2 -c listen_addresses=127.0.0.1 -F")
                                            .arg(dir_.path(), QString::number(port_)),
                                  "start"});
        return running_;
    }
    bool stop() {
        running_ = !run("pg_ctl", {"-D", data(), "-m", "immediate", "-w", "stop"});
        return !running_;
    }

private:
    QString data() const { return dir_.path() + "/data"; }
    bool run(const QString& tool, const QStringList& args) {
        QProcess p;
        if (asNobody_) {
            p.start("runuser", QStringList{"-u", "nobody", "--", bin_ + tool} + args);
        } else {
            p.start(bin_ + tool, args);
        }
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            error_ = tool + ": " + QString::fromLocal8Bit(p.readAllStandardError() + p.readAllStandardOutput());
            QFile log(dir_.path() + "/server.log");
            if (log.open(QIODevice::ReadOnly)) error_ += "\n" + QString::fromLocal8Bit(log.readAll());
            return false;
        }
        return true;
    }

    QTemporaryDir dir_;
    QString bin_;
    bool asNobody_ = false;
    quint16 port_ = 0;
    bool ok_ = false;
    bool running_ = false;
    QString error_;
};

struct Outcome {
    int status = -1;
    QString out, err;
};

class FleetHistory : public ::testing::Test {
protected:
    QProcess* start(const QStringList& args, const QString& timeScale) {
        QFile profile(dir.path() + "/profile.json");
        if (!profile.exists() && profile.open(QIODevice::WriteOnly)) {
            profile.write("{\"directoryPath\": \"" + dir.path().toUtf8() + "\"}");
            profile.close();
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("MARLIX_ANALYZER", profile.fileName());
        env.insert("MARLIX_TIME_SCALE", timeScale);
        env.insert("XDG_CONFIG_HOME", dir.path() + "/config");
        env.insert("HOME", dir.path());
        env.insert("MARLIX_HISTORY", cluster.url());
        auto* p = new QProcess;
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(MARLIX_PROGRAM), args);
        p->closeWriteChannel();  // the end of input ends the wait for Exit
        return p;
    }
    Outcome finish(QProcess* p) {
        Outcome r;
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

}  // namespace

TEST_F(FleetHistory, PassesMissedWhileTheServerWasDownAreSentOnce) {
    ASSERT_TRUE(cluster.ok()) << cluster.error().toStdString();

    // Five passes; the server goes down once the fleet holds two whole ones.
    QProcess* loop = start({"--console", "/AUTO", "/LOOP", "5"}, "0.03");
    int complete = 0;
    for (int tries = 0; tries < 1500 && complete < 2; ++tries) {
        QThread::msleep(20);
        QString error;
        const auto target = ParseFleetUrl(cluster.url(), &error);
        if (const auto fleet = HistoryStore::openFleet(*target, &error)) {
            complete = 0;
            // The archive name is the last thing a pass of this run writes.
            for (const PassRecord& p : fleet->passes())
                complete += p.verdict.isEmpty() || p.archive.isEmpty() ? 0 : 1;
        }
    }
    ASSERT_EQ(complete, 2);
    ASSERT_TRUE(cluster.stop()) << cluster.error().toStdString();
    const Outcome looped = finish(loop);
    EXPECT_EQ(looped.status, 0) << looped.err.toStdString();
    EXPECT_EQ(looped.out.count("[History] The fleet history postgresql://marlix@127.0.0.1:"), 1)
        << looped.out.toStdString();

    QString error;
    QList<PassRecord> local;
    QStringList unsent;
    {
        const auto store = HistoryStore::openLocal(localFile(), &error);
        ASSERT_TRUE(store) << error.toStdString();
        local = store->passes();
        unsent = store->unsentPassIds();
    }
    ASSERT_EQ(local.size(), 5);
    for (const PassRecord& p : local) EXPECT_EQ(p.verdict, "PASS");
    EXPECT_GE(unsent.size(), 2);
    EXPECT_LE(unsent.size(), 3);
    EXPECT_FALSE(unsent.contains(local[0].id));
    EXPECT_TRUE(unsent.contains(local[4].id));

    ASSERT_TRUE(cluster.start()) << cluster.error().toStdString();
    const Outcome synced = finish(start({"--sync-history"}, "0"));
    EXPECT_EQ(synced.status, 0) << synced.err.toStdString();
    EXPECT_TRUE(synced.out.startsWith(QStringLiteral("Sent %1 passes to ").arg(unsent.size())))
        << synced.out.toStdString();

    // The fleet now holds every pass as the instrument recorded it.
    const auto expectFleetEqualsLocal = [&] {
        const QList<PassRecord> fleet = fleetPasses();
        ASSERT_EQ(fleet.size(), local.size());
        for (qsizetype i = 0; i < fleet.size(); ++i) {
            EXPECT_EQ(fleet[i].id, local[i].id);
            EXPECT_EQ(fleet[i].verdict, local[i].verdict);
            EXPECT_EQ(fleet[i].archive, local[i].archive);
            ASSERT_EQ(fleet[i].measurements.size(), local[i].measurements.size()) << i;
            for (qsizetype m = 0; m < fleet[i].measurements.size(); ++m) {
                EXPECT_EQ(fleet[i].measurements[m].measured.description,
                          local[i].measurements[m].measured.description);
                EXPECT_EQ(fleet[i].measurements[m].measured.value, local[i].measurements[m].measured.value);
            }
        }
    };
    expectFleetEqualsLocal();

    // Nothing is left to send; and a pass sent again changes nothing there.
    EXPECT_TRUE(finish(start({"--sync-history"}, "0")).out.startsWith("Sent 0 passes to "));
    {
        const auto store = HistoryStore::openLocal(localFile(), &error);
        ASSERT_TRUE(store->setSent(local[1].id, false));
    }
    EXPECT_TRUE(finish(start({"--sync-history"}, "0")).out.startsWith("Sent 1 pass to "));
    expectFleetEqualsLocal();
}

// Stations switched on together all meet a fleet database that has no
// tables yet; each creates them if missing, and none may lose its passes to
// another's creating them at the same moment.
TEST_F(FleetHistory, StationsOpeningAFreshDatabaseTogetherAllGetIn) {
    ASSERT_TRUE(cluster.ok()) << cluster.error().toStdString();
    QString error;
    const auto target = ParseFleetUrl(cluster.url(), &error);
    ASSERT_TRUE(target) << error.toStdString();

    constexpr int kStations = 8;
    std::vector<QString> errors(kStations);
    std::atomic<int> waiting{kStations};
    std::vector<std::thread> stations;
    for (int i = 0; i < kStations; ++i)
        stations.emplace_back([&, i] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0) std::this_thread::yield();
            QString why;
            if (!HistoryStore::openFleet(*target, &why)) errors[i] = why.isEmpty() ? "failed" : why;
        });
    for (std::thread& t : stations) t.join();
    for (int i = 0; i < kStations; ++i) EXPECT_TRUE(errors[i].isEmpty()) << i << ": " << errors[i].toStdString();
}

TEST(FleetUrl, APasswordInTheUrlIsRefusedAndNeverShown) {
    struct Case {
        const char* url;
        bool usable;
    } cases[] = {
        {"postgresql://marlix@db.example:5433/fleet", true},
        {"postgresql://marlix@/fleet?host=/run/pg&sslmode=require", true},
        {"postgresql://marlix:secret@db.example/fleet", false},
        {"postgresql://marlix@db.example/fleet?password=secret", false},
        {"mysql://marlix@db.example/fleet", false},
    };
    for (const Case& c : cases) {
        QString error;
        const auto target = ParseFleetUrl(c.url, &error);
        EXPECT_EQ(target.has_value(), c.usable) << c.url;
        EXPECT_FALSE(error.contains("secret")) << error.toStdString();
    }
    QString error;
    const auto socket = ParseFleetUrl("postgresql://marlix@/fleet?host=/run/pg&sslmode=require", &error);
    ASSERT_TRUE(socket);
    EXPECT_EQ(socket->host, "/run/pg");
    EXPECT_EQ(socket->options, "sslmode=require");
    const auto tcp = ParseFleetUrl("postgresql://marlix@db.example:5433/fleet", &error);
    EXPECT_EQ(tcp->port, 5433);
    EXPECT_EQ(tcp->database, "fleet");
    EXPECT_EQ(tcp->user, "marlix");
}
