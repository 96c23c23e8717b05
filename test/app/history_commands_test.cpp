// The history commands of the program itself, on a small recorded history:
// the trend table and the JSON Lines export.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "app/history_commands.h"
#include "instrument/errors.h"
#include "support/history_fixture.h"

using namespace marlix;
using HistoryCommands = marlix::testing::HistoryCommandFixture;

TEST_F(HistoryCommands, TrendTableRanksTheDriftingMeasurementFirst) {
    const Out o = run({"--trend", "--serial", "MY1"});
    ASSERT_EQ(o.status, 0) << o.err.toStdString();
    const QStringList lines = QString::fromUtf8(o.out).trimmed().split('\n');
    ASSERT_EQ(lines.size(), 4) << o.out.toStdString();
    EXPECT_TRUE(lines[1].startsWith("Receiver B pk-pk level")) << o.out.toStdString();
    EXPECT_TRUE(lines[1].contains("toward limit")) << lines[1].toStdString();
    EXPECT_TRUE(lines[3].startsWith("Dynamic Range on B")) << o.out.toStdString();

    // Without a serial: the instrument of the latest pass (MY1's last is later).
    EXPECT_EQ(run({"--trend"}).out, o.out);
    const Out none = run({"--trend", "--serial", "NOPE"});
    EXPECT_EQ(none.status, 2);
    EXPECT_TRUE(none.err.startsWith("Error: no recorded passes of serial NOPE")) << none.err.toStdString();
}

TEST_F(HistoryCommands, ExportWritesOnePassPerLineWithItsMeasurements) {
    const Out all = run({"--export-history"});
    ASSERT_EQ(all.status, 0) << all.err.toStdString();
    const QList<QByteArray> lines = all.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 5);
    QStringList serials;
    for (const QByteArray& line : lines) {
        QJsonParseError error;
        const QJsonObject pass = QJsonDocument::fromJson(line, &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        serials << pass["serial"].toString();
        EXPECT_EQ(pass["verdict"].toString(), "PASS");
        const QJsonArray measurements = pass["measurements"].toArray();
        ASSERT_EQ(measurements.size(), 3);
        EXPECT_EQ(measurements[2].toObject()["lower"].toDouble(), 100);
        EXPECT_TRUE(measurements[2].toObject()["upper"].isNull());
    }
    // In the order the passes started, whichever instrument.
    EXPECT_EQ(serials, (QStringList{"MY1", "MY2", "MY1", "MY1", "MY1"}));
    const Out one = run({"--export-history", "--serial", "MY2"});
    EXPECT_EQ(one.out.trimmed().split('\n').size(), 1);
    EXPECT_TRUE(one.out.contains("\"id\":\"MY2-0\""));
}

TEST(HistoryCommandLine, SwitchesAreTakenOutOrRefused) {
    QStringList args{"/AUTO", "--trend", "--serial", "MY1", "--out", "t.png", "--top", "5"};
    const auto command = TakeHistoryCommand(args);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->kind, HistoryCommand::Kind::Trend);
    EXPECT_EQ(command->serial, "MY1");
    EXPECT_EQ(command->out, "t.png");
    EXPECT_EQ(command->top, 5);
    EXPECT_EQ(args, QStringList{"/AUTO"});
    QStringList plain{"/AUTO", "/LOOP", "3"};
    EXPECT_FALSE(TakeHistoryCommand(plain));
    for (QStringList bad : {QStringList{"--trend", "--serial"}, QStringList{"--trend", "--export-history"},
                            QStringList{"--serial", "X"}, QStringList{"--trend", "--top", "-1"}}) {
        EXPECT_THROW(TakeHistoryCommand(bad), Failure) << bad.join(' ').toStdString();
    }
}
