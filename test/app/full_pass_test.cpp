// Whole passes on the shipped profiles: every test in its place, in order.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "app/program.h"
#include "app/session.h"
#include "app/model_table.h"
#include "support/session_fixture.h"

using namespace marlix;
using marlix::testing::SessionFixture;

namespace {

QByteArray shippedProfile(const char* name, const QJsonObject& extra = {}) {
    QFile f(QStringLiteral(MARLIX_SOURCE_DIR "/profiles/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QJsonObject profile = QJsonDocument::fromJson(f.readAll()).object();
    profile.insert("noise", 0);
    for (auto it = extra.begin(); it != extra.end(); ++it) profile.insert(it.key(), it.value());
    return QJsonDocument(profile).toJson();
}

QStringList banners(const QStringList& log) {
    QStringList out;
    for (const QString& line : log)
        if (line.startsWith("Beginning of ")) out << line.mid(13).chopped(6);
    return out;
}

}  // namespace

TEST(FullPass, FourPortsTo26GHzWithFastSweep) {
    SessionFixture f(shippedProfile("healthy-4port-26g.json"));
    f.endInput();
    ASSERT_EQ(RunProgram(*f.session, QStringLiteral("/AUTO")), 0);
    const QStringList log = f.logLines();
    QStringList expected{"System", "Phase Lock", "Receiver Cal"};
    for (int port = 1; port <= 4; ++port) {
        expected << "Receivers" << "Src Attenuator (Ref=15dB)" << "Noise Floor" << "Trace Noise";
        if (port % 2 == 1) expected << "Swp Stability";
    }
    EXPECT_EQ(banners(log), expected);
    EXPECT_TRUE(log.filter("===>>>").isEmpty()) << log.filter("===>>>").join('\n').toStdString();
    EXPECT_EQ(log.last(), QStringLiteral("[MARLIX RESULT] PASS"));

    // Sixteen sweep stability lines for each odd port, fast ones after normal ones.
    const QStringList stability = log.filter(QRegularExpression("^       (Normal|Fast) Sweep: "));
    ASSERT_EQ(stability.size(), 32);
    for (int run = 0; run < 2; ++run) {
        EXPECT_TRUE(stability.at(run * 16 + 7).contains("Normal Sweep: 1601 points at 300 KHz: "));
        EXPECT_TRUE(stability.at(run * 16 + 8).contains("Fast Sweep: 25 points at 100 KHz: "));
    }
    EXPECT_EQ(log.filter("20-26.5GHz Trace Noise on Input ").size(), 4);
    EXPECT_EQ(log.filter("pk-pk level to 26.5GHz = ").size(), 4);
    EXPECT_EQ(f.journalWith("SetDwellTime(5e-06)").size(), 2);
    EXPECT_EQ(f.journalWith("DIAG:POKE:LONG  66596,").size(), 18);
    EXPECT_EQ(f.journalWith("DIAG:POKE:LONG  16843812,").size(), 18);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(f.window.state().cells[i], CellState::Pass) << i;
}

TEST(FullPass, FaultyDemonstrationFailsWhereItShould) {
    SessionFixture f(shippedProfile("faulty-demo.json"));
    f.post(ActionKind::Yes);  // go on after the lost phase lock
    f.endInput();
    EXPECT_EQ(RunProgram(*f.session, QStringLiteral("/AUTO")), 1);
    const auto& cells = f.window.state().cells;
    EXPECT_EQ(cells[0], CellState::Fail);
    EXPECT_EQ(cells[1], CellState::Fail);
    EXPECT_EQ(f.logLines().last(), QStringLiteral("[MARLIX RESULT] FAIL"));
}

TEST(ReceiverDisplay, EveryReceiverOfEveryPortIsShown) {
    struct Row {
        int ports;
        bool logSweep;
        QStringList created;
    } rows[] = {
        {2, false, {"(1, \"B\", 2, 2)", "(1, \"R1\", 1, 3)", "(1, \"R2\", 2, 4)"}},
        {3, true, {"(1, \"B\", 2, 2)"}},
        {4, false, {"(1, \"B\", 2, 2)", "(1, \"C\", 3, 3)", "(1, \"D\", 4, 4)", "(1, \"R1\", 1, 5)",
                    "(1, \"R2\", 2, 6)", "(1, \"R3\", 3, 7)", "(1, \"R4\", 4, 8)"}},
        {6, false, {"(1, \"b1\", 1, 1)", "(1, \"a2\", 2, 2)", "(1, \"b2\", 2, 2)", "(1, \"a3\", 3, 3)",
                    "(1, \"b3\", 3, 3)", "(1, \"a4\", 4, 4)", "(1, \"b4\", 4, 4)", "(1, \"a5\", 5, 5)",
                    "(1, \"b5\", 5, 5)", "(1, \"a6\", 6, 6)", "(1, \"b6\", 6, 6)"}},
        {11, false, {"(1, \"b1\", 1, 1)", "(1, \"a2\", 2, 1)", "(1, \"b2\", 2, 1)", "(1, \"a3\", 3, 2)",
                     "(1, \"b3\", 3, 2)", "(1, \"a4\", 4, 2)", "(1, \"b4\", 4, 2)", "(1, \"a5\", 5, 3)",
                     "(1, \"b5\", 5, 3)", "(1, \"a6\", 6, 3)", "(1, \"b6\", 6, 3)", "(1, \"a7\", 7, 4)",
                     "(1, \"b7\", 7, 4)", "(1, \"a8\", 8, 4)", "(1, \"b8\", 8, 4)", "(1, \"a9\", 9, 5)",
                     "(1, \"b9\", 9, 5)", "(1, \"a10\", 10, 5)", "(1, \"b10\", 10, 5)", "(1, \"a11\", 11, 6)",
                     "(1, \"b11\", 11, 6)"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.ports);
        SessionFixture f(QStringLiteral(R"({"ports": %1})").arg(r.ports).toUtf8());
        f.startUp(r.logSweep ? QStringLiteral("/LOG") : QString());
        const qsizetype before = f.analyzer->journal().size();
        RcvrDisp(*f.session);
        const QStringList calls = f.analyzer->journal().mid(before);
        QStringList created;
        for (const QString& c : calls)
            if (c.startsWith("App.CreateMeasurement")) created << c.mid(21);
        EXPECT_EQ(created, r.created);
        const QString first = r.ports < 5 ? "Measurement.SetParameter(\"A\", 1)" : "Measurement.SetParameter(\"a1\", 1)";
        EXPECT_EQ(calls.filter("SetParameter"), QStringList{first});
        EXPECT_EQ(calls.filter("SetNumberOfPoints(401)").size(), 1);
        EXPECT_EQ(calls.filter("SetSweepType(1)").size(), r.logSweep ? 1 : 0);
        if (r.ports >= 5) {
            EXPECT_EQ(f.session->ReceiverName[r.ports - 1], QStringLiteral("b%1").arg(r.ports));
            EXPECT_EQ(f.session->ReferenceName[0], QStringLiteral("a1"));
        } else {
            EXPECT_EQ(f.session->ReceiverName[3], QStringLiteral("D"));
            EXPECT_EQ(f.session->ReferenceName[3], QStringLiteral("R4"));
        }
    }
}

// Five ports and more name their receivers a1.., b1..; the check still asks
// for "R1" in Receiver Cal, which the analyzer takes as a1.
TEST(FullPass, SixAndTwelvePorts) {
    for (const auto& [name, ports] : {std::pair{"healthy-6port.json", 6}, std::pair{"healthy-12port.json", 12}}) {
        SCOPED_TRACE(name);
        SessionFixture f(shippedProfile(name));
        f.endInput();
        // The window stays open, so the pass ends with the receiver display.
        ASSERT_EQ(RunProgram(*f.session, QStringLiteral("/AUTO1")), 0);
        const QStringList log = f.logLines();
        QStringList expected{"System", "Phase Lock", "Receiver Cal"};
        for (int port = 1; port <= ports; ++port) {
            expected << "Receivers" << "Src Attenuator (Ref=15dB)" << "Noise Floor" << "Trace Noise";
            if (port % 2 == 1) expected << "Swp Stability";
        }
        EXPECT_EQ(banners(log), expected);
        EXPECT_TRUE(log.filter("===>>>").isEmpty()) << log.filter("===>>>").join('\n').toStdString();
        EXPECT_EQ(log.last(), QStringLiteral("[MARLIX RESULT] PASS"));
        EXPECT_TRUE(f.journalWith(" !! ").isEmpty()) << f.journalWith(" !! ").join('\n').toStdString();
        EXPECT_EQ(f.journalWith("SetParameter(\"R1\", 1)").size(), 1);
        // Each port's own receivers, each pair of ports its own attenuator register.
        for (int port = 1; port <= ports; ++port) {
            EXPECT_FALSE(f.journalWith(QStringLiteral("SetParameter(\"b%1\", %1)").arg(port)).isEmpty()) << port;
            EXPECT_FALSE(f.journalWith(QStringLiteral("SetParameter(\"a%1\", %1)").arg(port)).isEmpty()) << port;
        }
        for (int pair = 0; pair < ports / 2; ++pair)
            EXPECT_EQ(f.journalWith(QStringLiteral("DIAG:POKE:LONG  %1,").arg(66596 + pair * 16777216LL)).size(), 18) << pair;
        // RcvrDisp: every receiver but a1 gets a window of its own.
        EXPECT_EQ(f.journalWith("App.CreateMeasurement").size(), 2 * ports - 1);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(f.window.state().cells[i], CellState::Pass) << i;
    }
}
