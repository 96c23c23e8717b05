// The history commands of the program itself, on a small recorded history:
// the trend table and the JSON Lines export.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cmath>

#include "app/history_commands.h"
#include "app/program.h"
#include "reports/history_cursor.h"
#include "reports/history_files.h"
#include "support/session_fixture.h"
#include "instrument/errors.h"
#include "support/history_fixture.h"

using namespace marlix;
using HistoryCommands = marlix::testing::HistoryCommandFixture;

// The "run" helper gives the arguments to the program and returns its status and its output and
// error text. Here it asks for a trend of MY1. Status 0 means the command succeeded. A heading
// with model, serial and pass count comes first, and six lines in all are expected.
TEST_F(HistoryCommands, TrendTableRanksTheDriftingMeasurementFirst) {
    const Out o = run({"--trend", "--serial", "MY1"});
    ASSERT_EQ(o.status, 0) << o.err.toStdString();
    const QStringList lines = QString::fromUtf8(o.out).trimmed().split('\n');
    ASSERT_EQ(lines.size(), 6) << o.out.toStdString();
    EXPECT_EQ(lines[0], "T4412A MY1: 4 passes");
    EXPECT_TRUE(lines[3].startsWith("Receiver B pk-pk level")) << o.out.toStdString();
    EXPECT_TRUE(lines[3].contains("drifting toward 1 dB")) << lines[3].toStdString();
    EXPECT_TRUE(lines[5].startsWith("Dynamic Range on B")) << o.out.toStdString();

    // Without a serial: the instrument of the latest pass (MY1's last is later).
    EXPECT_EQ(run({"--trend"}).out, o.out);
    // An unknown serial ends with status 2 and an error that names the serial. Nothing is written
    // to the output.
    const Out none = run({"--trend", "--serial", "NOPE"});
    EXPECT_EQ(none.status, 2);
    EXPECT_TRUE(none.err.startsWith("Error: no recorded passes of serial NOPE")) << none.err.toStdString();
    // With a single pass the heading uses "1 pass" in the singular. The measurement is reported as
    // steady, with the pass count in brackets.
    const Out one = run({"--trend", "--serial", "MY2"});
    EXPECT_TRUE(one.out.startsWith("T4412A MY2: 1 pass\n")) << one.out.toStdString();
    EXPECT_TRUE(one.out.contains("steady (1 pass)")) << one.out.toStdString();
}

// A trend reads the last 90 days unless --since reaches further back.
TEST_F(HistoryCommands, TrendReadsARecentWindow) {
    // A fifth MY1 pass is written straight into MY1's history file. It started 200 days before the
    // fixture's first day, which is outside the default 90-day window.
    QString error;
    const QString file = dir.path() + "/Service/Results/T4412A_MY1/" + kHistoryFileName;
    const auto store = HistoryStore::openLocal(file, &error);
    ASSERT_TRUE(store) << error.toStdString();
    PassRecord old;
    old.id = "MY1-old";
    old.model = "T4412A";
    old.serial = "MY1";
    old.started = firstDay.addDays(-200);
    old.loopNumber = 1;
    ASSERT_TRUE(store->putPass(old, false));
    MeasurementRecord m;
    m.testIndex = 3;
    m.port = 1;
    // The same description as the drifting row, with unit "dB" and an upper limit of 1.0. The pass
    // is finished as FAIL a minute after it started.
    m.measured = {"Receiver B pk-pk level", 1.5, "dB", {}, 1.0};
    ASSERT_TRUE(store->putMeasurement(old.id, 1, m));
    ASSERT_TRUE(store->finishPass(old.id, "FAIL", old.started.addSecs(60)));

    // Without --since the 200-day-old pass is left out, so the count stays at 4.
    const Out recent = run({"--trend", "--serial", "MY1"});
    EXPECT_TRUE(recent.out.startsWith("T4412A MY1: 4 passes\n")) << recent.out.toStdString();
    // The old pass's own start date in ISO form (yyyy-MM-dd) reaches back far enough to include
    // it. The count becomes 5.
    const QString since = old.started.date().toString(Qt::ISODate);
    const Out all = run({"--trend", "--serial", "MY1", "--since", since});
    EXPECT_TRUE(all.out.startsWith("T4412A MY1: 5 passes\n")) << all.out.toStdString();
    // A --since date after every pass leaves nothing to trend. The error then names both the
    // serial and the date.
    const Out none = run({"--trend", "--serial", "MY1", "--since", "2999-01-01"});
    EXPECT_EQ(none.status, 2);
    EXPECT_TRUE(none.err.contains("no recorded passes of serial MY1 since 2999-01-01")) << none.err.toStdString();
}

// Without --serial the export writes one JSON object per line, five in all, covering the passes of
// both instruments.
TEST_F(HistoryCommands, ExportWritesOnePassPerLineWithItsMeasurements) {
    const Out all = run({"--export-history"});
    ASSERT_EQ(all.status, 0) << all.err.toStdString();
    const QList<QByteArray> lines = all.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 5);
    QStringList serials;
    for (const QByteArray& line : lines) {
        // Each line is parsed on its own. A parse failure reports the offending line.
        QJsonParseError error;
        const QJsonObject pass = QJsonDocument::fromJson(line, &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        serials << pass["serial"].toString();
        // Every fixture pass passed and records three measurements. The third has an inclusive
        // lower limit of 100 and no upper limit, which comes out as JSON null rather than being
        // left out.
        EXPECT_EQ(pass["schema"].toInt(), 1);
        EXPECT_EQ(pass["outcome"].toString(), "passed");
        const QJsonArray measurements = pass["measurements"].toArray();
        ASSERT_EQ(measurements.size(), 3);
        EXPECT_EQ(measurements[2].toObject()["lower"].toDouble(), 100);
        EXPECT_TRUE(measurements[2].toObject()["lowerInclusive"].toBool());
        EXPECT_TRUE(measurements[2].toObject()["upper"].isNull());
        // The key begins with the test index and the port ("3:1:"), followed by a short form of
        // the description.
        EXPECT_EQ(measurements[0].toObject()["key"].toString(), "3:1:b-pkpk");
    }
    // In the order the passes started, whichever instrument.
    EXPECT_EQ(serials, (QStringList{"MY1", "MY2", "MY1", "MY1", "MY1"}));
    // --serial also filters the export: only MY2's single pass remains, with id "MY2-0".
    const Out one = run({"--export-history", "--serial", "MY2"});
    EXPECT_EQ(one.out.trimmed().split('\n').size(), 1);
    EXPECT_TRUE(one.out.contains("\"id\":\"MY2-0\""));
}

// What others read: values as the log shows them, infinities as text, the
// line that read no value with its failure, each pass's outcome and reason.
TEST_F(HistoryCommands, ExportSaysWhatEachLineAndPassCameTo) {
    // A third instrument folder is made by hand, so only these two passes belong to MY3.
    const QString folder = dir.path() + "/Service/Results/T4412A_MY3";
    ASSERT_TRUE(QDir().mkpath(folder));
    QString error;
    const auto store = HistoryStore::openLocal(folder + "/" + kHistoryFileName, &error);
    ASSERT_TRUE(store) << error.toStdString();
    for (const char* id : {"MY3-failed", "MY3-unfinished"}) {
        PassRecord p;
        p.id = id;
        p.model = "T4412A";
        p.serial = "MY3";
        // The bool adds 0 or 1. MY3-failed starts at day 10 and MY3-unfinished at day 11, so the
        // failed pass is exported first.
        p.started = firstDay.addDays(10 + (p.id == "MY3-unfinished"));
        p.loopNumber = 1;
        ASSERT_TRUE(store->putPass(p, false));
    }
    // This helper builds one measurement line. The Measured braces are description, value, unit,
    // lower limit and upper limit.
    const auto line = [](int test, int port, const char* description, std::optional<double> value,
                         std::optional<double> lower, std::optional<double> upper, bool passed) {
        MeasurementRecord m;
        m.testIndex = test;
        m.port = port;
        m.measured = {description, value, "dB", lower, upper};
        m.passed = passed;
        return m;
    };
    // Sequence 1 is a failing line that read no value and has no limits.
    ASSERT_TRUE(store->putMeasurement("MY3-failed", 1, line(1, 0, "Phase lock", {}, {}, {}, false)));
    // The value and the upper limit are floats widened to double. The export must still print them
    // as 0.35 and 12.1.
    ASSERT_TRUE(store->putMeasurement(
        "MY3-failed", 2, line(3, 1, "Receiver R1 pk-pk level", double(0.35f), {}, double(12.1f), true)));
    // A failing line whose value is minus infinity, with a lower limit of 65.
    ASSERT_TRUE(store->putMeasurement("MY3-failed", 3,
                                      line(5, 1, "Dynamic Range on A", -INFINITY, 65.0, {}, false)));
    // Only MY3-failed is finished. MY3-unfinished keeps no verdict and no end time.
    ASSERT_TRUE(store->finishPass("MY3-failed", "FAIL", firstDay.addDays(10).addSecs(60)));

    const Out o = run({"--export-history", "--serial", "MY3"});
    ASSERT_EQ(o.status, 0) << o.err.toStdString();
    const QList<QByteArray> lines = o.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    // As written: no float widened to 0.3499999940395355 or 12.100000381469727.
    const QString text = QString::fromUtf8(lines[0]);
    // The regex demands a comma or brace right after the digits. A longer expansion such as
    // 0.3499… therefore cannot match.
    EXPECT_TRUE(text.contains(QRegularExpression("\"value\":0\\.35[,}]"))) << lines[0].toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("\"upper\":12\\.1[,}]"))) << lines[0].toStdString();
    const QJsonObject failed = QJsonDocument::fromJson(lines[0]).object();
    EXPECT_EQ(failed["outcome"].toString(), "failed");
    // The reason names the first failing line and counts the others. Two failing lines give "Phase
    // lock and 1 more failed".
    EXPECT_EQ(failed["reason"].toString(), "Phase lock and 1 more failed");
    const QJsonArray m = failed["measurements"].toArray();
    EXPECT_EQ(m[0].toObject()["key"].toString(), "1:0:phase-lock");
    EXPECT_TRUE(m[0].toObject()["value"].isNull());
    EXPECT_EQ(m[0].toObject()["failure"].toString(), "Phase lock: no value read");
    EXPECT_TRUE(m[1].toObject()["failure"].isNull());
    EXPECT_TRUE(m[1].toObject()["upperInclusive"].toBool());
    EXPECT_FALSE(m[1].toObject().contains("lowerInclusive"));
    // JSON has no infinity, so the value is written as the text "-inf".
    EXPECT_EQ(m[2].toObject()["value"].toString(), "-inf");
    const QJsonObject unfinished = QJsonDocument::fromJson(lines[1]).object();
    EXPECT_EQ(unfinished["outcome"].toString(), "unfinished");
    EXPECT_TRUE(unfinished["reason"].toString().startsWith("the pass has no verdict"));
    // The unfinished pass exports "ended" as null and a reason starting "the pass has no verdict".
    EXPECT_TRUE(unfinished["ended"].isNull());
}

// A picture name the writer has no format for is refused before anything is read.
TEST_F(HistoryCommands, APictureNameWithoutAKnownFormatIsRefused) {
    // A .jpg output name ends with status 2 and an error listing .png and .svg. The file is never
    // created.
    const QString jpg = dir.path() + "/trend.jpg";
    const Out o = run({"--trend", "--out", jpg});
    EXPECT_EQ(o.status, 2);
    EXPECT_TRUE(o.err.contains("give a name ending in .png or .svg")) << o.err.toStdString();
    EXPECT_FALSE(QFile::exists(jpg));
}

// TakeHistoryCommand removes its own switches and their values from the list. Only "/AUTO" is left
// for the rest of the program.
TEST(HistoryCommandLine, SwitchesAreTakenOutOrRefused) {
    QStringList args{"/AUTO", "--trend", "--serial", "MY1", "--out", "t.png", "--top", "5", "--since",
                     "2026-02-03"};
    const auto command = TakeHistoryCommand(args);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->kind, HistoryCommand::Kind::Trend);
    EXPECT_EQ(command->serial, "MY1");
    EXPECT_EQ(command->out, "t.png");
    EXPECT_EQ(command->top, 5);
    // A bare --since date means midnight UTC of that day.
    EXPECT_EQ(command->since, QDateTime(QDate(2026, 2, 3), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(args, QStringList{"/AUTO"});
    QStringList plain{"/AUTO", "/LOOP", "3"};
    // A list with no history switch gives an empty result rather than an error.
    EXPECT_FALSE(TakeHistoryCommand(plain));
    // Each of these must throw Failure: a switch missing its value, two commands together,
    // --serial without a command, a negative --top, and a date that cannot be parsed.
    for (QStringList bad : {QStringList{"--trend", "--serial"}, QStringList{"--trend", "--export-history"},
                            QStringList{"--serial", "X"}, QStringList{"--trend", "--top", "-1"},
                            QStringList{"--trend", "--since", "yesterday"}}) {
        EXPECT_THROW(TakeHistoryCommand(bad), Failure) << bad.join(' ').toStdString();
    }
}

// How a pass without a verdict ended, and the text of a failing line that
// read no value, as the run recorded them and the export reads them.
TEST(HistoryExport, SaysHowAPassEndedAndWhatALineWithoutAValueSaid) {
    // This helper reads the history in the given results folder, turns each pass into its export
    // line with PassJsonLine, and parses it back. It returns the first pass, or an empty object if
    // there is none. Any read error fails the test.
    const auto exported = [](const QString& resultsPath) {
        QString error;
        QList<QJsonObject> passes;
        ForEachPass({resultsPath + kHistoryFileName}, {}, [&](const PassRecord& p) {
            passes << QJsonDocument::fromJson(PassJsonLine(p)).object();
            return true;
        }, &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return passes.value(0);
    };
    {
        SCOPED_TRACE("analyzer fault");
        marlix::testing::SessionFixture f(R"({"faults": [{"operation": "Measurement.GetTraceMean", "call": 12,
                                              "description": "Receiver board not responding"}]})");
        f.endInput();
        // The 12th GetTraceMean call fails, and the program ends with status 2. The pass is
        // exported as "error", with the analyzer's fault text in its reason.
        ASSERT_EQ(RunProgram(*f.session, QStringLiteral("/AUTO")), 2);
        const QJsonObject pass = exported(f.session->ResultsPath);
        EXPECT_EQ(pass["outcome"].toString(), "error");
        EXPECT_TRUE(pass["reason"].toString().contains("Receiver board not responding"))
            << pass["reason"].toString().toStdString();
    }
    {
        SCOPED_TRACE("stopped");
        marlix::testing::SessionFixture f;
        // Exit is posted at 9000 ms on the fixture's clock. The program ends with status 3, and
        // the pass is exported as "stopped".
        f.clock.at(9000, [&] { f.post(ActionKind::Exit); });
        ASSERT_EQ(RunProgram(*f.session, QStringLiteral("/AUTO")), 3);
        const QJsonObject pass = exported(f.session->ResultsPath);
        EXPECT_EQ(pass["outcome"].toString(), "stopped");
        EXPECT_EQ(pass["reason"].toString(), "the operator ended the program during the pass");
    }
    {
        SCOPED_TRACE("phase lock lost");
        // The third single sweep loses phase lock. The status is not checked. The phase-lock line
        // must be exported with a null value and the failure text the run logged.
        marlix::testing::SessionFixture f(R"({"faults": [{"operation": "Channel.TriggerSingleSweep", "call": 3,
                                              "description": "Phase lock lost"}]})");
        f.endInput();
        RunProgram(*f.session, QStringLiteral("/AUTO"));
        const QJsonObject pass = exported(f.session->ResultsPath);
        QJsonObject lock;
        for (const QJsonValue& m : pass["measurements"].toArray())
            if (m.toObject()["key"].toString() == "1:0:phase-lock") lock = m.toObject();
        ASSERT_FALSE(lock.isEmpty()) << QJsonDocument(pass).toJson().toStdString();
        EXPECT_TRUE(lock["value"].isNull());
        EXPECT_EQ(lock["failure"].toString(), "Phase lock lost during full sweep!");
    }
}
