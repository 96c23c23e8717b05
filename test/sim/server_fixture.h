#pragma once

// marlix-analyzer run as its users run it, on a loopback port the system
// picks, and clients that talk to it line by line with a time limit on
// every wait, so that a server that stops answering fails a test instead of
// hanging it.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <memory>
#include <optional>
#include <stdexcept>

namespace marlix::sim::testing {

inline void EnsureApplication() {
    static int argc = 1;
    static char name[] = "test_sim";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

class ServedAnalyzer {
  public:
    explicit ServedAnalyzer(const QStringList& args = {}, const QString& profile = {}) {
        EnsureApplication();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("MARLIX_ANALYZER");
        env.remove("MARLIX_ANALYZER_JOURNAL");
        env.remove("MARLIX_SCPI_TABLE");
        if (!profile.isEmpty()) env.insert("MARLIX_ANALYZER", profile);
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(MARLIX_ANALYZER_PROGRAM),
                       QStringList{"--listen", "127.0.0.1:0"} + args);
        if (!process_.waitForReadyRead(10000)) throw std::runtime_error("marlix-analyzer did not start");
        port_ = static_cast<quint16>(
            QString::fromUtf8(process_.readLine()).trimmed().section(u':', -1).toUInt());
    }
    ~ServedAnalyzer() {
        process_.kill();
        process_.waitForFinished(10000);
    }
    quint16 port() const { return port_; }
    // Resident memory of the server, MiB.
    double residentMiB() const {
        QFile f(QStringLiteral("/proc/%1/status").arg(process_.processId()));
        if (!f.open(QIODevice::ReadOnly)) return -1;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
        return -1;
    }

  private:
    QProcess process_;
    quint16 port_ = 0;
};

class Client {
  public:
    explicit Client(quint16 port) {
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        if (!socket.waitForConnected(5000)) throw std::runtime_error("cannot connect");
    }
    void send(const QByteArray& text) {
        socket.write(text);
        socket.waitForBytesWritten(5000);
    }
    // The next line, or nothing when none comes within `ms`.
    std::optional<QByteArray> line(int ms = 3000) {
        QElapsedTimer t;
        t.start();
        while (!socket.canReadLine()) {
            const qint64 left = ms - t.elapsed();
            if (left <= 0 || !socket.waitForReadyRead(static_cast<int>(left))) {
                if (!socket.canReadLine()) return std::nullopt;
            }
        }
        return socket.readLine().chopped(1);
    }
    QByteArray query(const QByteArray& text, int ms = 3000) {
        send(text + '\n');
        return line(ms).value_or("<no reply>");
    }
    // True when the server closes the connection within `ms`.
    bool closedWithin(int ms) {
        QElapsedTimer t;
        t.start();
        while (socket.state() == QAbstractSocket::ConnectedState && t.elapsed() < ms) {
            socket.waitForReadyRead(static_cast<int>(std::max<qint64>(1, ms - t.elapsed())));
            socket.readAll();
        }
        return socket.state() != QAbstractSocket::ConnectedState;
    }
    QTcpSocket socket;
};

}  // namespace marlix::sim::testing
