// The SCPI table, the resource string, the shared line handling, and the
// simulated analyzer reading the table the other way round.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "instrument/scpi_backend.h"
#include "instrument/scpi_table.h"
#include "instrument/scpi_text.h"
#include "sim/scpi_instrument.h"
#include "sim/sim_state.h"

using namespace marlix;

namespace {

// Reads the built-in table from the Qt resource and returns its top-level object, so a test can
// change one key of a copy and leave every other key valid.
QJsonObject builtInJson() {
    QFile f(":/marlix/scpi_table.json");
    f.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(f.readAll()).object();
}

// Parses the table under the name /tmp/dialect.json so that every message starts the same way.
// Returns the description of the Failure thrown, or an empty string when the table is accepted;
// the last check of RefusedNamingFileAndKey relies on that empty result.
QString refusal(const QJsonObject& table) {
    try {
        ScpiTable::parse(QJsonDocument(table).toJson(), "/tmp/dialect.json");
    } catch (const Failure& f) {
        return f.description();
    }
    return {};
}

// An instrument with exact readings that keeps its journal.
struct Instrument {
    // The comma expression turns the journal on before the shared state reaches the
    // ScpiInstrument, so its first operation is journalled too. This needs analyzer to be declared
    // before scpi, since members are built in declaration order.
    Instrument()
        : analyzer(sim::SimulatedAnalyzer::parseProfile(R"({"noise": 0})", "test")),
          scpi((analyzer.keepJournal(), analyzer.sharedState()), ScpiTable::builtIn()) {}
    sim::SimulatedAnalyzer analyzer;
    sim::ScpiInstrument scpi;
};

}  // namespace

TEST(ScpiTable, BuiltInCoversEveryOperationInWordsOrNotAtAll) {
    const ScpiTable table = ScpiTable::builtIn();
    for (const ScpiOperation& op : ScpiOperations()) {
        // An operation's text is empty exactly when the table marks it null, so no key holds an
        // empty string that would send nothing.
        EXPECT_EQ(table.text(op.key).isEmpty(), table.isNull(op.key)) << op.key;
        // No analyzer documents a private code where it takes a word.
        EXPECT_FALSE(table.text(op.key).contains("CODE")) << op.key;
    }
    for (const char* key : {"App.SetApplicationSwitch", "App.ShowUiElement",
                            "App.SetApplicationVisible", "Channel.SetExtendedChannelSetting"})
        EXPECT_TRUE(table.isNull(key)) << key;
    // The first argument, port 2, becomes the POWer2 header suffix and the second becomes the
    // value.
    EXPECT_EQ(table.command("Channel.SetPortPower", {"2", "-5.5"}), "SOURce1:POWer2:LEVel -5.5");
    // Inside the quoted title each double quote is doubled and the newline is sent as a space, so
    // the command stays on one line.
    EXPECT_EQ(table.command("Window.SetWindowTitle", {"Say \"hi\"\nnow"}),
              "DISPlay:WINDow1:TITLe:DATA \"Say \"\"hi\"\" now\"");
    // Sweep type values map to words through the table's value map: 3 becomes CW and 1 becomes
    // LOGarithmic.
    EXPECT_EQ(table.command("Channel.SetSweepType", {"3"}), "SENSe1:SWEep:TYPE CW");
    EXPECT_EQ(table.command("Channel.SetSweepType", {"1"}), "SENSe1:SWEep:TYPE LOGarithmic");
    EXPECT_EQ(table.command("Measurement.SetTraceMath", {"3"}),
              "CALCulate1:MEASure1:MATH:FUNCtion DIVide");
    // One operation can send two headers joined by ";:", so the second one starts again from the
    // root of the command tree.
    EXPECT_EQ(table.command("Channel.TriggerSingleSweep", {"1"}),
              "INITiate1:CONTinuous OFF;:INITiate1:IMMediate");
    try {
        table.command("Channel.SetSweepType", {"2"});
        ADD_FAILURE() << "a value without a word was sent";
    } catch (const AnalyzerError& e) {
        // Type 2 has no word in the map, so the command throws instead of sending the raw number.
        // The message lists the values that do have words.
        EXPECT_EQ(e.description(), "The SCPI table :/marlix/scpi_table.json has no word for type 2 "
                                   "of Channel.SetSweepType (it has 0, 1, 3)");
    }
}

TEST(ScpiTable, RefusedNamingFileAndKey) {
    struct Case {
        const char* key;
        // Undefined stands for no value at all and makes the loop remove the key; Null is a real
        // JSON null.
        QJsonValue value;  // undefined: the key is removed
        const char* expected;
    };
    // Each case breaks one rule. An unknown key, a missing key, a placeholder name other than the
    // operation's argument or with no closing brace, a "?" on a setting, no "?" on a query, a
    // number instead of a string, a null query, a value mapped twice, a map entry with no "=" or
    // with a space in its word, and a value map on a header suffix.
    const Case cases[] = {
        {"Channel.Teleport", "TELE", "key \"Channel.Teleport\" is no operation"},
        {"Channel.SetSpan", QJsonValue::Undefined, "key \"Channel.SetSpan\" is missing"},
        {"Channel.SetSpan", "SENS:FREQ:SPAN {span}", "key \"Channel.SetSpan\": bad placeholder {span}"},
        {"Channel.SetSpan", "SENS:FREQ:SPAN {hz", "key \"Channel.SetSpan\": bad placeholder"},
        {"Channel.SetSpan", "SENS:FREQ:SPAN? {hz}", "key \"Channel.SetSpan\": a setting must not"},
        {"Channel.GetStopFrequency", "SENS:FREQ:STOP", "key \"Channel.GetStopFrequency\": needs"},
        {"Channel.SetSpan", 5, "key \"Channel.SetSpan\" must be a string or null"},
        {"Channel.GetStopFrequency", QJsonValue::Null, "\"Channel.GetStopFrequency\": a query cannot be null"},
        {"Channel.SetSweepType", "SENS:SWE:TYPE {type|0=LIN,0=LOG}", "value 0 is mapped twice"},
        {"Channel.SetSweepType", "SENS:SWE:TYPE {type|0}", "bad value map entry \"0\""},
        {"Channel.SetSweepType", "SENS:SWE:TYPE {type|1=A B}", "bad value map entry \"1=A B\""},
        {"Channel.SetPortPower", "SOUR:POW{port|1=A}:LEV {dbm}", "bad placeholder or suffix"},
    };
    for (const Case& c : cases) {
        QJsonObject table = builtInJson();
        if (c.value.isUndefined())
            table.remove(c.key);
        else
            table.insert(c.key, c.value);
        const QString message = refusal(table);
        EXPECT_TRUE(message.startsWith("SCPI table /tmp/dialect.json: ")) << qPrintable(message);
        EXPECT_TRUE(message.contains(c.expected)) << qPrintable(message);
    }
    // The unchanged table is accepted, so each refusal above comes from its one change alone.
    EXPECT_TRUE(refusal(builtInJson()).isEmpty());
}

TEST(SocketResource, FormsAcceptedAndRefused) {
    struct Case {
        const char* resource;
        // A null host means the resource is refused with an error. An empty host means it is
        // simply not a TCPIP socket resource, and the parse returns nothing.
        const char* host;  // nullptr: refused; "" : not a TCPIP resource
        int port;
    };
    // The prefix is matched without regard to case and may carry a board number. Brackets around
    // an IPv6 address are removed and its zone suffix is kept. Brackets around a host name, a port
    // above 65535, and VISA forms other than SOCKET are refused.
    const Case cases[] = {
        {"TCPIP0::vna7.lab::5025::SOCKET", "vna7.lab", 5025},
        {"tcpip::192.168.1.20::5025::socket", "192.168.1.20", 5025},
        {"TCPIP1::[fe80::1%eth0]::5025::SOCKET", "fe80::1%eth0", 5025},
        {"TCPIP0::[::1]::6000::SOCKET", "::1", 6000},
        {"TCPIP0::vna7::inst0::INSTR", nullptr, 0},
        {"TCPIP0::vna7::hislip0", nullptr, 0},
        {"TCPIP0::vna7::5025", nullptr, 0},
        {"TCPIP0::vna7::70000::SOCKET", nullptr, 0},
        {"TCPIP0::[vna7]::5025::SOCKET", nullptr, 0},
        {"PXI0::CHASSIS1::SLOT2::INSTR", "", 0},
        {"GPIB0::16::INSTR", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resource);
        if (!c.host) {
            EXPECT_THROW(ParseSocketResource(c.resource), AnalyzerError);
            continue;
        }
        const auto parsed = ParseSocketResource(c.resource);
        // This tests whether the first character is the terminator, which marks the empty-host
        // case.
        if (!*c.host) {
            EXPECT_FALSE(parsed);
            continue;
        }
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->host, c.host);
        EXPECT_EQ(parsed->port, c.port);
    }
}

TEST(ScpiText, LinesStayBoundedAndWhole) {
    // The reader keeps at most 16 bytes of an unfinished line.
    ScpiLineReader reader(16);
    // A line split across two appends comes out whole, and the CR before the LF is dropped.
    reader.append("*IDN?\r\nSYST:");
    reader.append("ERR?\n");
    EXPECT_EQ(reader.takeLine()->text, "*IDN?");
    EXPECT_EQ(reader.takeLine()->text, "SYST:ERR?");
    EXPECT_FALSE(reader.takeLine());
    // 1000 bytes arrive with no newline. The reader marks itself as overflowing and keeps no more
    // than its 16-byte limit, so memory stays bounded.
    for (int i = 0; i < 100; ++i) reader.append(QByteArray(10, 'x'));
    EXPECT_TRUE(reader.overflowing());
    EXPECT_LE(reader.pending(), 16);
    reader.append("tail\nnext\n");
    // The next newline ends the overlong line, which comes out flagged tooLong. The line after it,
    // "next", is read normally.
    EXPECT_TRUE(reader.takeLine()->tooLong);
    EXPECT_EQ(reader.takeLine()->text, "next");

    // A separator inside double or single quotes does not split the text, and a doubled quote
    // inside single quotes does not end the string.
    EXPECT_EQ(SplitScpi(uR"(A "x;y";B 'it''s;';C)", u';'),
              (QStringList{R"(A "x;y")", "B 'it''s;'", "C"}));
    EXPECT_EQ(UnquoteScpi(uR"("say ""hi""")"), QString(R"(say "hi")"));
    // An unclosed string and text after the closing quote both give no value.
    EXPECT_FALSE(UnquoteScpi(uR"("open)"));
    EXPECT_FALSE(UnquoteScpi(uR"("a"b")"));
    const auto entry = ParseScpiError(uR"(-113,"Undefined header")");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->code, -113);
    EXPECT_EQ(entry->text, "Undefined header");
    EXPECT_FALSE(ParseScpiError(u"nonsense"));
}

TEST(ScpiInstrument, ReadsTheTableInShortOrLongFormAndJournalsTheOperation) {
    Instrument i;
    sim::ScpiInstrument& instrument = i.scpi;
    const sim::SimulatedAnalyzer* analyzer = &i.analyzer;
    // A command alone produces no reply at all, not even an empty line.
    EXPECT_FALSE(instrument.execute("sens:freq:cent 1.5e9").any);
    // Headers are matched in short or long form and in any case. A leading colon and the numeric
    // suffix 1 are optional.
    EXPECT_FALSE(instrument.execute(":SENSE1:FREQUENCY:SPAN 0").any);
    EXPECT_EQ(instrument.execute("sour:pow2:lev?;*ESR?").text, "-5.00000000000E+000;0");
    EXPECT_EQ(instrument.execute("init1:cont off;:init1:imm;*OPC?").text, "1");
    EXPECT_EQ(instrument.execute("INITIATE:CONTINUOUS OFF;:INITIATE:IMMEDIATE").text, "");
    EXPECT_EQ(instrument.execute("CALC:MEAS:PAR \"A\",1;*ESR?").text, "0");
    // A mapped argument is a word in short or long form; the code is not.
    EXPECT_EQ(instrument.execute("sens:swe:type log;*ESR?").text, "0");
    EXPECT_EQ(instrument.execute("SENS:SWE:TYPE CW;*ESR?").text, "0");
    // The numeric code 3 for the sweep type is refused with event status 16, while CW passes. The
    // journal therefore gets only one SetSweepType(3) entry, from the word.
    EXPECT_EQ(instrument.execute("SENS:SWE:TYPE 3;*ESR?").text, "16");
    EXPECT_EQ(instrument.execute("SENS:SWE:GEN stepped;*ESR?").text, "0");
    // The journal records only the operations that ran, in the order they ran, with query results
    // after the arrow.
    EXPECT_EQ(analyzer->journal(),
              (QStringList{"Channel.SetCenterFrequency(1500000000)", "Channel.SetSpan(0)",
                           "Channel.GetPortPower(2) -> -5", "Channel.TriggerSingleSweep(true)",
                           "Channel.TriggerSingleSweep(false)",
                           R"(Measurement.SetParameter("A", 1))", "Channel.SetSweepType(1)",
                           "Channel.SetSweepType(3)", "Channel.SetSweepGenerationMode(0)"}));
}

TEST(ScpiInstrument, FailuresGoToTheErrorQueueWhichStaysBounded) {
    Instrument i;
    sim::ScpiInstrument& instrument = i.scpi;
    const sim::SimulatedAnalyzer* analyzer = &i.analyzer;
    // A failing query answers nothing, as an instrument's; its error is in the queue.
    EXPECT_EQ(instrument.execute("SOUR1:POW9:LEV?;*ESR?").text, "32");
    EXPECT_EQ(instrument.execute("SYST:ERR?").text, "-114,\"Header suffix out of range\"");
    // A word where a number is expected is an execution error, bit 16, and queues -224.
    EXPECT_EQ(instrument.execute("SENS1:SWE:POIN many;*ESR?").text, "16");
    // The 1000 unknown headers fill the queue. Its oldest entry, the -224, is kept, and the last
    // place becomes -350 instead of the newest error.
    for (int i = 0; i < 1000; ++i) instrument.execute("NO:SUCH:COMMAND");
    const QStringList& queue = analyzer->state().errorQueue;
    EXPECT_EQ(queue.size(), sim::kErrorQueueSize);
    EXPECT_EQ(queue.first(), "-224,\"Illegal parameter value\"");
    EXPECT_EQ(queue.last(), "-350,\"Queue overflow\"");
    // *CLS empties both the queue and the event status register.
    EXPECT_EQ(instrument.execute("*CLS;*ESR?").text, "0");
}

// After a preset the instrument sweeps continuously and ignores an immediate
// trigger, as analyzers do: a table without the hold gets -213.
TEST(ScpiInstrument, ImmediateTriggerWhileSweepingContinuouslyIsIgnored) {
    QJsonObject json = builtInJson();
    // This table sends the immediate trigger without first turning continuous sweep off. It is
    // parsed under the name old.json.
    json.insert("Channel.TriggerSingleSweep", "INITiate1:IMMediate");
    sim::SimulatedAnalyzer analyzer(sim::SimulatedAnalyzer::parseProfile(R"({"noise": 0})", "test"));
    analyzer.keepJournal();
    sim::ScpiInstrument instrument(analyzer.sharedState(),
                                   ScpiTable::parse(QJsonDocument(json).toJson(), "old.json"));
    EXPECT_EQ(instrument.execute("INIT:CONT?").text, "1");
    EXPECT_EQ(instrument.execute("*CLS;:FORM:DATA ascii;:FORMAT:DATA?;*ESR?").text, "ASC,0;0");
    // Only ASCii is taken as a data format. REAL is refused with -224.
    EXPECT_EQ(instrument.execute("FORM:DATA REAL;*ESR?").text, "16");
    EXPECT_EQ(instrument.execute("SYST:ERR?").text, "-224,\"Illegal parameter value\"");
    // *OPC? still answers 1 while the trigger is ignored, so only *ESR? and the error queue show
    // the failure.
    EXPECT_EQ(instrument.execute("INIT1:IMM;*OPC?;*ESR?").text, "1;16");
    EXPECT_EQ(instrument.execute("SYST:ERR?").text, "-213,\"Init ignored\"");
    EXPECT_EQ(instrument.execute("INIT:CONT OFF;:INIT:IMM;*OPC?;*ESR?").text, "1;0");
    // A preset turns continuous sweep back on.
    EXPECT_EQ(instrument.execute("SYST:PRES;:INIT:CONT?").text, "1");
    // Two immediate triggers were sent, but only one reaches the journal as a single sweep.
    EXPECT_EQ(analyzer.journal().filter("TriggerSingleSweep"),
              QStringList{"Channel.TriggerSingleSweep(true)"});
}
