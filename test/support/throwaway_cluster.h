/*
 * Sets up a private PostgreSQL cluster inside a temporary folder. The constructor finds the server
 * tools, gives the folder to "nobody" when running as root, picks a free loopback port, then runs
 * initdb and starts the server; ok() reports whether all of it worked. start and stop track
 * running_, and the destructor stops the server only while it runs. psql runs SQL over loopback
 * TCP, and serverPids lists the postmaster and its children from /proc.
 */
#pragma once

// A PostgreSQL cluster of its own in a temporary folder (its own socket
// folder and a free port on loopback; no system service is touched), for
// the fleet tests and the fleet benchmark. The server refuses to run as
// root, so a root run starts it as "nobody".

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace marlix::testing {

class ThrowawayCluster {
public:
    // Each early return leaves ok_ false.
    ThrowawayCluster() {
        bin_ = postgresBin();
        if (bin_.isEmpty()) {
            error_ = "no PostgreSQL server installed";
            return;
        }
        // While the effective user is root, every tool runs as "nobody" through run().
        asNobody_ = ::geteuid() == 0;
        if (asNobody_) {
            const passwd* nobody = ::getpwnam("nobody");
            if (!nobody || ::chown(QFile::encodeName(dir_.path()).constData(), nobody->pw_uid,
                                   nobody->pw_gid) != 0)
                return;
        }
        port_ = freePort();
        // Port 0 means no port could be found.
        if (port_ == 0) return;
        // Trust authentication for user "marlix" needs no password from any client. ok_ is true
        // only if initdb and the start both succeed.
        ok_ = run("initdb", {"-D", data(), "-U", "marlix", "--auth=trust", "-E", "UTF8", "--no-sync",
                             "--no-instructions"}) &&
              start();
    }
    ~ThrowawayCluster() {
        if (running_) stop();
    }
    bool ok() const { return ok_; }
    QString error() const { return error_; }
    QString url(const QString& user = "marlix") const {
        return QStringLiteral("postgresql://%1@127.0.0.1:%2/postgres").arg(user).arg(port_);
    }
    bool start(const QStringList& settings = {}) {
        // The Unix socket goes in the temporary folder, TCP listens on loopback only, and -F turns
        // fsync off. Each entry in settings is added as its own -c option.
        QString options = QStringLiteral("-k %1 -p %2 -c listen_addresses=127.0.0.1 -F")
                              .arg(dir_.path(), QString::number(port_));
        for (const QString& s : settings) options += " -c " + s;
        running_ = run("pg_ctl", {"-D", data(), "-l", dir_.path() + "/server.log", "-w", "-t", "60", "-o",
                                  options, "start"});
        return running_;
    }
    bool stop() {
        // running_ stays true if pg_ctl fails, so the destructor tries to stop the server again.
        running_ = !run("pg_ctl", {"-D", data(), "-m", "immediate", "-w", "stop"});
        return !running_;
    }
    // Runs SQL (a statement, or with `file` a script) through psql as `user`;
    // *out gets what it printed (unaligned, tuples only).
    bool psql(const QString& sql, const QString& user = "marlix", QString* out = nullptr, bool file = false) {
        QProcess p;
        // -X skips psqlrc. ON_ERROR_STOP makes a failing statement give a nonzero exit. `file`
        // switches -c to -f.
        p.start(bin_ + "psql", {"-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-h", "127.0.0.1", "-p",
                                QString::number(port_), "-U", user, "-d", "postgres", file ? "-f" : "-c", sql});
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            error_ = "psql: " + QString::fromLocal8Bit(p.readAllStandardError());
            return false;
        }
        if (out) *out = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
        return true;
    }
    // The server's processes: the postmaster and every process it started.
    QList<pid_t> serverPids() const {
        QFile f(data() + "/postmaster.pid");
        if (!f.open(QIODevice::ReadOnly)) return {};
        // The first line of postmaster.pid is the postmaster's PID.
        const pid_t postmaster = pid_t(f.readLine().trimmed().toInt());
        QList<pid_t> pids{postmaster};
        for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
            QFile stat("/proc/" + entry + "/stat");
            if (!stat.open(QIODevice::ReadOnly)) continue;
            const QByteArray line = stat.readAll();
            // The command name sits in parentheses and may itself contain spaces or ')', so
            // parsing starts after the last ')'. Field 0 is then the state and field 1 the parent
            // PID, so only direct children are kept.
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1 && fields[1].toInt() == postmaster) pids << pid_t(entry.toInt());
        }
        return pids;
    }

private:
    static QString postgresBin() {
        // Versions are tried in this order, and the first with initdb wins.
        for (const char* version : {"15", "16", "17", "14", "13"}) {
            const QString dir = QStringLiteral("/usr/lib/postgresql/%1/bin/").arg(version);
            if (QFile::exists(dir + "initdb")) return dir;
        }
        return {};
    }
    // A port on loopback that nobody listens on now.
    static quint16 freePort() {
        // Binding to port 0 lets the kernel choose a free port, which getsockname reads back. If
        // socket or bind fails, the result is 0.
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
    QString data() const { return dir_.path() + "/data"; }
    bool run(const QString& tool, const QStringList& args) {
        QProcess p;
        if (asNobody_) {
            p.start("runuser", QStringList{"-u", "nobody", "--", bin_ + tool} + args);
        } else {
            p.start(bin_ + tool, args);
        }
        // On failure, error_ gets the tool's output together with server.log.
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

}  // namespace marlix::testing
