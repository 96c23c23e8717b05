// The simulated analyzer read as an instrument's SCPI server reads: each
// unit on its own, every setting with its query, the reads scripts make, the
// IEEE 488.2 status registers, and bounds on what lines can make it hold or
// do.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QJsonObject>

#include "instrument/scpi_table.h"
#include "sim/scpi_instrument.h"
#include "sim/sim_state.h"
#include "sim_fixture.h"

namespace marlix::sim {
namespace {

// Wraps one simulated analyzer and the SCPI server that reads its shared state. The comma operator
// turns the journal on before the state is handed over, so every operation the server makes is
// recorded. The analyzer member is declared before the server member, so it is built first, which
// the server's initializer relies on.
struct Served {
    explicit Served(const QString& profile = QStringLiteral("{}"), ScpiTable table = ScpiTable::builtIn())
        : analyzer(testing::ExactProfile(profile)),
          scpi((analyzer.keepJournal(), analyzer.sharedState()), std::move(table)) {}
    // The reply line, or "<none>" when no line would go back.
    QString operator()(const QString& line) {
        const auto r = scpi.execute(line);
        return r.any ? r.text : QStringLiteral("<none>");
    }
    // The error queue, drained, as one text ("" when empty).
    std::string errors() {
        QStringList e;
        // Each SYST:ERR? takes the oldest entry off the queue, so reading stops at the first reply
        // starting "+0", the no-error entry. A second call with no new errors therefore gives "".
        for (QString r = (*this)("SYST:ERR?"); !r.startsWith(u"+0"); r = (*this)("SYST:ERR?")) e << r;
        return e.join(" | ").toStdString();
    }
    const SimulatedAnalyzer::State& state() const { return analyzer.state(); }
    SimulatedAnalyzer analyzer;
    ScpiInstrument scpi;
};

// Walks the operation list and queries back every plain setting. Skipped are operations null in
// the table, operations that are queries themselves, operations without arguments, compound texts
// joined by ';', and the listed actions.
TEST(ScpiSettings, EverySettingOfTheTableAnswersItsQuery) {
    const ScpiTable table = ScpiTable::builtIn();
    // Operations with arguments that act rather than set: nothing to read back.
    const QStringList actions{"App.CreateMeasurement", "Marker.SearchMinimum", "Marker.SearchMaximum"};
    Served sim;
    int settings = 0;
    for (const ScpiOperation& op : ScpiOperations()) {
        const QString key = QLatin1String(op.key);
        const QString text = table.text(key);
        if (table.isNull(key) || op.reply != ScpiType::None || op.args.isEmpty() ||
            text.contains(u';') || actions.contains(key))
            continue;
        // The header as sent, numbered headers as their first.
        QString header = text.section(u' ', 0, 0);
        // Placeholders become suffix 1. For example the text "DISPlay:TOOLbar{element}:STATe
        // {visible}" gives the header "DISPlay:TOOLbar1:STATe", which is sent as
        // "DISPlay:TOOLbar1:STATe?".
        header.replace(QRegularExpression(QStringLiteral("\\{\\w+\\}")), QStringLiteral("1"));
        const QString reply = sim(header + u'?');
        // A setting's query has to answer with a line, and that line cannot be empty.
        EXPECT_NE(reply.toStdString(), "<none>") << header.toStdString();
        EXPECT_FALSE(reply.isEmpty()) << header.toStdString();
        ++settings;
    }
    // A floor on the count, so that a filter skipping nearly every operation cannot pass
    // unnoticed.
    EXPECT_GE(settings, 15);
    EXPECT_EQ(sim.errors(), "");
}

TEST(ScpiSettings, ASettingReadsBackInTheInstrumentsForm) {
    struct Case {
        const char* set;
        const char* query;
        const char* reply;
    };
    // Sets may use short or long forms in any case. Reals come back with a sign, twelve
    // significant digits and a signed three-digit exponent (1e6 becomes +1.00000000000E+006).
    // Booleans come back as 1 or 0, enumerations in their short form (LOGarithmic becomes LOG),
    // and strings double quoted with inner quotes doubled ('a "b"' becomes "a ""b""").
    const Case cases[] = {
        {"SENS1:FREQ:STAR 1e6", "SENS1:FREQ:STAR?", "+1.00000000000E+006"},
        {"sense:frequency:cw 2.5e9", "SENS:FREQ:CW?", "+2.50000000000E+009"},
        {"SENS1:SWE:POIN 401", "SENS1:SWE:POIN?", "401"},
        {"SENS1:SWE:TYPE LOGarithmic", "SENS1:SWE:TYPE?", "LOG"},
        {"SENS1:SWE:GEN STEP", "SENS1:SWE:GEN?", "STEP"},
        {"SENS1:SWE:SPE FAST", "SENS1:SWE:SPEED?", "FAST"},
        {"SENS1:AVER:STAT ON", "SENS1:AVER:STAT?", "1"},
        {"SENS1:BAND:RES 1e3", "SENS1:BAND:RES?", "+1.00000000000E+003"},
        {"SENS1:SWE:DWEL 1.25e-3", "SENS1:SWE:DWEL?", "+1.25000000000E-003"},
        {"CALC1:MEAS1:PAR 'R1',2", "CALC1:MEAS1:PAR?", "\"R1\",2"},
        {"CALC1:MEAS1:MATH:FUNC NORM", "CALC1:MEAS1:MATH:FUNC?", "NORM"},
        {"DISP:WIND1:TRAC1:Y:SCAL:PDIV 2", "DISP:WIND1:TRAC1:Y:SCAL:PDIV?", "+2.00000000000E+000"},
        {"DISP:WIND1:TITL:DATA 'a \"b\"'", "DISP:WIND1:TITL:DATA?", "\"a \"\"b\"\"\""},
        {"SOUR1:POW2:LEV -10", "SOUR1:POW2:LEV?", "-1.00000000000E+001"},
        {"SOUR:POW2:LIM:STAT OFF", "SOUR:POW2:LIM:STAT?", "0"},
        {"SENS1:SWE:GRO:COUN 3", "SENS1:SWE:GRO:COUN?", "3"},
        {"CALC1:MEAS1:FUNC:TYPE PTP", "CALC1:MEAS1:FUNC:TYPE?", "PTP"},
    };
    Served sim;
    for (const Case& c : cases) {
        // A setting on its own answers nothing.
        EXPECT_EQ(sim(c.set), "<none>") << c.set;
        EXPECT_EQ(sim(c.query), c.reply) << c.query;
    }
    EXPECT_EQ(sim.errors(), "");
    // One form for every real number, asked plainly or at its limit.
    EXPECT_EQ(sim("SENS1:FREQ:STOP 9e9;:SENS1:FREQ:STOP?"), "+9.00000000000E+009");
    // 9e9 is also the upper limit: FREQ:CW? MAX below gives the same value.
    EXPECT_EQ(sim("SENS:FREQ:STOP? MAX"), "+9.00000000000E+009");
    // "POIN? MIN" is resolved on the SENS1:SWE path left by the unit before it. The replies of one
    // line are joined with ';'.
    EXPECT_EQ(sim("SENS1:FREQ:STAR? MIN;:SENS1:FREQ:CW? MAX;:SENS1:SWE:POIN? MAX;POIN? MIN"),
              "+1.00000000000E+004;+9.00000000000E+009;100001;1");
    // Averaging count has no MAX form here, so the query answers nothing and queues -224.
    EXPECT_EQ(sim("SENS1:AVER:COUN? MAX"), "<none>");
    EXPECT_EQ(sim.errors(), "-224,\"Illegal parameter value\"");
}

// The same units as one joined line, line by line, and joined with SCPI's
// header path, give the same answers, the same operations and no error.
TEST(ScpiUnits, JoinedOrAloneTheyMeanTheSame) {
    // Each group holds equivalent ways of sending the same units. The first way in each group is
    // the reference the others must match.
    const QList<QStringList> forms[] = {
        {{"CALC1:MEAS1:FUNC:TYPE MEAN;:CALC1:MEAS1:FUNC:DATA?"},
         {"CALC1:MEAS1:FUNC:TYPE MEAN", "CALC1:MEAS1:FUNC:DATA?"},
         {"CALC1:MEAS1:FUNC:TYPE MEAN;DATA?"}},
        {{"SENS1:SWE:GRO:COUN 2;:SENS1:SWE:MODE GRO;*OPC?"},
         {"SENS1:SWE:GRO:COUN 2", "SENS1:SWE:MODE GRO;*OPC?"},
         {"SENS1:SWE:GRO:COUN 2;MODE GRO;*OPC?"}},
        {{"INIT1:CONT OFF;:INIT1:IMM;*OPC?"},
         {"INIT1:CONT OFF", "INIT1:IMM;*OPC?"},
         {"INIT1:CONT OFF;IMM;*OPC?"}},
        {{"SENS1:FREQ:STAR 1e9;:SENS1:FREQ:STOP 2e9;:CALC1:MEAS1:FUNC:TYPE PTP;:CALC1:MEAS1:FUNC:DATA?"},
         {"SENS1:FREQ:STAR 1e9;STOP 2e9", "CALC1:MEAS1:FUNC:TYPE PTP;DATA?"}},
    };
    for (const auto& group : forms) {
        QStringList firstAnswers, firstJournal;
        for (const QStringList& lines : group) {
            // A fresh instrument for each way, so no setting carries over from one way to the
            // next.
            Served sim;
            QStringList answers;
            for (const QString& line : lines)
                if (const QString r = sim(line); r != "<none>") answers << r;
            EXPECT_EQ(sim.errors(), "") << lines.join(" | ").toStdString();
            // Identifies the first entry by address, because two ways can have equal text.
            if (&lines == &group.first()) {
                firstAnswers = answers;
                firstJournal = sim.analyzer.journal();
                // An empty journal would make the comparison below pass trivially.
                EXPECT_FALSE(firstJournal.isEmpty());
                continue;
            }
            EXPECT_EQ(answers, firstAnswers) << lines.join(" | ").toStdString();
            // An equal journal means the same operations, in the same order and with the same
            // arguments.
            EXPECT_EQ(sim.analyzer.journal(), firstJournal) << lines.join(" | ").toStdString();
        }
    }
}

TEST(ScpiUnits, AHeaderThePathDoesNotNameIsTakenFromTheNearestSubsystemAbove) {
    Served sim;
    // MODE resolves under SENS1:SWE. SYST:ERR? has no place there, so it falls back to the root.
    // Nothing goes wrong, so ESR reads 0.
    EXPECT_EQ(sim("SENS1:SWE:GRO:COUN 2;MODE GRO;SYST:ERR?;*ESR?"), "+0,\"No error\";0");
    // The group count and the mode join into a single sweep call.
    EXPECT_EQ(sim.analyzer.journal().filter("TriggerSweeps"), QStringList{"Channel.TriggerSweeps(2, false)"});
    EXPECT_EQ(sim("SENS1:FREQ:STAR 1e6;STOP 2e6;:SENS1:FREQ:STAR?;STOP?"),
              "+1.00000000000E+006;+2.00000000000E+006");
    // An unknown header under a valid path sets only the command-error bit, 32.
    EXPECT_EQ(sim("SENS1:FREQ:NOSUCH?;*ESR?"), "32");
}

// SYST:PRES drops a group count that was sent on a line of its own. MODE GRO then lacks its
// setting, queues -221 and does not sweep, although *OPC? still answers 1.
TEST(ScpiUnits, APresetForgetsThePartsSentAlone) {
    Served sim;
    sim("SENS1:SWE:GRO:COUN 2");
    sim("SYST:PRES");
    EXPECT_EQ(sim("SENS1:SWE:MODE GRO;*OPC?"), "1");
    EXPECT_EQ(sim.errors(), "-221,\"Settings conflict;SENS1:SWE:MODE needs its settings first\"");
    EXPECT_EQ(sim("SENS1:SWE:GRO:COUN?"), "<none>");
    EXPECT_EQ(sim.analyzer.journal().filter("TriggerSweeps"), QStringList{});
}

TEST(ScpiReads, FormattedTraceAndStimulusOnePerPoint) {
    Served sim(R"({"ports": 2})");
    // 11 points from 1e9 to 2e9 gives a step of 1e8.
    sim("SENS1:SWE:POIN 11;:SENS1:FREQ:STAR 1e9;:SENS1:FREQ:STOP 2e9;:FORM:DATA ASCii");
    ASSERT_EQ(sim("INIT1:CONT OFF;:INIT1:IMM;*OPC?"), "1");
    const QStringList data = sim("CALC1:MEAS1:DATA:FDATA?").split(u',');
    ASSERT_EQ(data.size(), 11);
    double sum = 0;
    for (const QString& v : data) sum += v.toDouble();
    // The MEAN function must equal the plain average of the 11 formatted values.
    EXPECT_NEAR(sum / 11, sim("CALC1:MEAS1:FUNC:TYPE MEAN;DATA?").toDouble(), 1e-9);
    const QStringList x = sim("SENS1:X?").split(u',');
    ASSERT_EQ(x.size(), 11);
    // Point i is 1e9 + i·1e8, so point 10 is 2e9.
    for (int i = 0; i < 11; ++i) EXPECT_DOUBLE_EQ(x[i].toDouble(), 1e9 + i * 1e8) << i;
    EXPECT_EQ(x.first(), "+1.00000000000E+009");
    EXPECT_EQ(sim("SENS1:X:VAL?").split(u',').size(), 11);
    EXPECT_EQ(sim.errors(), "");
    // Measurement 2 and channel 2 do not exist.
    EXPECT_EQ(sim("CALC1:MEAS2:DATA:FDATA?"), "<none>");
    EXPECT_EQ(sim("SENS2:X?"), "<none>");
    // Each refused suffix queues its own -114, oldest first.
    EXPECT_EQ(sim.errors(), "-114,\"Header suffix out of range\" | -114,\"Header suffix out of range\"");
}

TEST(ScpiReads, StatusRegistersAsIeee4882Says) {
    Served sim;
    EXPECT_EQ(sim("*STB?"), "0");
    // 36 is 32 + 4. SRE reads back 191, which is 255 without bit 6 (64), the summary bit that IEEE
    // 488.2 leaves out of the enable register.
    EXPECT_EQ(sim("*ESE 36;*ESE?;*SRE 255;*SRE?"), "36;191");
    // An undefined header is a command error, which sets ESR bit 5 (32).
    sim("NO:SUCH:COMMand");
    // Error queue (4), a command error enabled in ESE (32), and the two
    // enabled in SRE: service requested (64).
    EXPECT_EQ(sim("*STB?"), "100");
    EXPECT_EQ(sim("*IDN?;*STB?").section(u';', -1), "116");  // and a message waiting (16)
    // *CLS empties the error queue and ESR, so STB drops to 0.
    EXPECT_EQ(sim("*CLS;*STB?"), "0");
    // 256 is above the 0–255 register range. It is refused with -222, and the previous 36 stays.
    EXPECT_EQ(sim("*ESE 256;*ESE?"), "36");
    EXPECT_EQ(sim.errors(), "-222,\"Data out of range\"");
}

TEST(ScpiReads, AFailedQueryAnswersNothing) {
    Served sim;
    // A query with a suffix out of range answers nothing, but the units after it still run.
    EXPECT_EQ(sim("SOUR1:POW9:LEV?;*OPC?"), "1");
    EXPECT_EQ(sim("DIAG:abus? 2;*OPC?"), "1");
    EXPECT_EQ(sim("NO:SUCH?"), "<none>");
    EXPECT_EQ(sim.errors(), "-114,\"Header suffix out of range\" | -222,\"Data out of range\" | "
                            "-113,\"Undefined header\"");
}

// Numbered things beyond what the instrument has are refused and hold no
// memory; so are definitions beyond its limit; a preset clears them.
TEST(ScpiBounds, DistinctSuffixesAndRepeatedDefinitionsHoldNothing) {
    // The built-in table read from the resource, plus a numbered toolbar operation, parsed as a
    // table of its own.
    QJsonObject json = QJsonDocument::fromJson([] {
                           QFile f(QStringLiteral(":/marlix/scpi_table.json"));
                           f.open(QIODevice::ReadOnly);
                           return f.readAll();
                       }())
                           .object();
    json.insert("App.ShowUiElement", "DISPlay:TOOLbar{element}:STATe {visible}");
    Served sim(QStringLiteral("{\"ports\": 4}"),
               ScpiTable::parse(QJsonDocument(json).toJson(), QStringLiteral("toolbars.json")));
    const auto& s = sim.state();
    // 3000 identical definitions. Measurements stop at kMaxMeasurements, and the error queue stops
    // at its size.
    for (int n = 1; n <= 3000; ++n) sim(QStringLiteral("CALC1:MEAS:DEF 'A',1,1"));
    EXPECT_EQ(s.measurements.size(), kMaxMeasurements);
    EXPECT_EQ(s.errorQueue.size(), kErrorQueueSize);
    EXPECT_TRUE(s.errorQueue.first().startsWith("-221,\"Settings conflict;")) << s.errorQueue.first().toStdString();
    // *CLS empties the queue before the numbered flood.
    sim("*CLS;SENS1:SWE:POIN 3");
    // Suffixes 1 to 3000 for toolbars, markers and source powers, and channels 2 to 3001 for
    // definitions.
    for (int n = 1; n <= 3000; ++n) {
        sim(QStringLiteral("DISP:TOOL%1:STAT OFF").arg(n));
        sim(QStringLiteral("CALC1:MEAS1:MARK%1:FUNC:EXEC MAX").arg(n));
        sim(QStringLiteral("SOUR1:POW%1:LEV -3").arg(n));
        sim(QStringLiteral("CALC%1:MEAS:DEF 'A',1,1").arg(n + 1));
    }
    // Only suffixes within the limits create entries; the rest add nothing.
    EXPECT_EQ(s.uiElements.size(), kUiElements);
    EXPECT_EQ(s.measurement.markerPoint.size(), kMaxMarkers);
    // With the queue emptied, the refused suffixes fill it with -114 entries.
    EXPECT_EQ(s.errorQueue.first(), "-114,\"Header suffix out of range\"");
    EXPECT_EQ(s.errorQueue.filter("-114,").size(), s.errorQueue.size() - 1);  // and the overflow
    // A preset removes all markers and leaves one measurement.
    sim("SYST:PRES");
    EXPECT_TRUE(s.measurement.markerPoint.isEmpty());
    EXPECT_EQ(s.measurements.size(), 1);
}

TEST(ScpiBounds, ALineThatAsksForTooMuchWorkIsRefusedBeforeItSweeps) {
    Served sim;
    sim("SENS1:SWE:POIN 100001;:INIT1:CONT OFF");
    const auto sweeps = [&] { return sim.state().sweeps; };
    const quint64 before = sweeps();
    // 1024 sweeps of 100,001 points is 102,401,024 points, above the bound. The group is refused
    // before any sweep runs, while *OPC? still answers.
    EXPECT_EQ(sim("SENS1:SWE:GRO:COUN 1024;MODE GRO;*OPC?"), "1");
    EXPECT_EQ(sweeps(), before);
    EXPECT_EQ(sim.errors(), "-221,\"Settings conflict;more than 1000000 points swept for one line\"");
    // 1,400 sweeps in one line stop at the line's bound.
    QStringList many(1400, QStringLiteral(":INIT1:IMM"));
    sim(many.join(u';') + ";*CLS");
    // Sweeps run until the line's point bound: with the 1,000,000 named in the error text,
    // 1,000,000 / 100,001 gives 9 sweeps. *CLS clears whatever the rest of the line queued.
    EXPECT_EQ(sweeps(), before + ScpiInstrument::kMaxPointsPerLine / 100001);
    // What fits goes on.
    EXPECT_EQ(sim("SENS1:SWE:GRO:COUN 3;MODE GRO;*OPC?"), "1");
    // Three sweeps, 300,003 points, fit within the bound and all run.
    EXPECT_EQ(sweeps(), before + ScpiInstrument::kMaxPointsPerLine / 100001 + 3);
    // A reply too long for one line is refused too: two stimulus lists of
    // 100,001 points do not fit.
    const QString x = sim("SENS1:X?");
    EXPECT_EQ(x.count(u',') + 1, 100001);
    // Each value takes about 20 bytes, sign to comma, so one list is about 2,000,020 bytes and two
    // exceed 2,200,000. The second X? gives nothing; the line carries the first list and *OPC?'s
    // 1.
    EXPECT_EQ(sim("SENS1:X?;X?;*OPC?"), x + ";1");
    EXPECT_EQ(sim.errors(), "-225,\"Out of memory;replies of one line above 2200000 bytes\"");
}

}  // namespace
}  // namespace marlix::sim
