// Which histories the history commands read: the simulated analyzer's and
// the network analyzer's, or the one /ResourceName names; and histories
// this user may only read.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <sys/stat.h>
#include <unistd.h>

#include "support/history_fixture.h"

using namespace marlix;

namespace {

class HistoryLocations : public marlix::testing::HistoryCommandFixture {
protected:
    void SetUp() override {
        HistoryCommandFixture::SetUp();
        // A pass over the network is recorded under the local data folder.
        networkFolder = dir.path() + "/data/Marlix/Service/Results/T4412A_NET1";
        recordIn(networkFolder, "NET1", {{0.4}, {0.5}, {140}});
    }

    QStringList serials(const QByteArray& out) {
        QStringList found;
        for (const QByteArray& line : out.trimmed().split('\n'))
            if (!line.isEmpty()) found << QJsonDocument::fromJson(line).object()["serial"].toString();
        return found;
    }

    QString networkFolder;
};

}  // namespace

TEST_F(HistoryLocations, CommandsReadEveryHistoryOrTheOneTheResourceNames) {
    struct Case {
        QStringList args;
        QStringList serials;
    } cases[] = {
        {{"--export-history"}, {"MY1", "MY2", "NET1", "MY1", "MY1", "MY1"}},
        {{"--export-history", "--serial", "NET1"}, {"NET1"}},
        {{"--export-history", "/ResourceName", "TCPIP0::127.0.0.1::5025::SOCKET"}, {"NET1"}},
        {{"--export-history", "/resourcename", "GPIB0::16::INSTR", "--serial", "MY2"}, {"MY2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Out o = run(c.args);
        EXPECT_EQ(o.status, 0) << o.err.toStdString();
        EXPECT_EQ(serials(o.out), c.serials);
    }
    const Out trend = run({"--trend", "--serial", "NET1"});
    EXPECT_EQ(trend.status, 0) << trend.err.toStdString();
    EXPECT_TRUE(trend.out.contains("Receiver B pk-pk level")) << trend.out.toStdString();
}

// A history on a read-only share, or another user's, is read as it stands.
TEST_F(HistoryLocations, AHistoryThisUserCannotWriteIsReadAllTheSame) {
    // As root, permissions do not bind: the program runs as "nobody".
    const bool root = ::geteuid() == 0;
    for (const QString& path : {dir.path(), dir.path() + "/Service", dir.path() + "/Service/Results",
                                dir.path() + "/Service/Results/T4412A_MY1", dir.path() + "/Service/Results/T4412A_MY2"})
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0555), 0) << path.toStdString();
    for (const char* file : {"/profile.json", "/Service/Results/T4412A_MY1/MarlixHistory.db",
                             "/Service/Results/T4412A_MY2/MarlixHistory.db"})
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path() + file).constData(), 0444), 0);
    ASSERT_FALSE(QFile::exists(dir.path() + "/Service/Results/T4412A_MY1/MarlixHistory.db-wal"));
    const Out o = root ? run({"--export-history", "/ResourceName", "sim"}, "nobody")
                       : run({"--export-history", "/ResourceName", "sim"});
    EXPECT_EQ(o.status, 0) << o.err.toStdString();
    EXPECT_EQ(serials(o.out), (QStringList{"MY1", "MY2", "MY1", "MY1", "MY1"})) << o.err.toStdString();
    for (const QString& path : {dir.path(), dir.path() + "/Service", dir.path() + "/Service/Results",
                                dir.path() + "/Service/Results/T4412A_MY1", dir.path() + "/Service/Results/T4412A_MY2"})
        ::chmod(QFile::encodeName(path).constData(), 0755);
}
