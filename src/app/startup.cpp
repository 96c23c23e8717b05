/*
 * Runs the program's start-up: the command line is read into the session settings and window
 * state, then the analyzer is connected and identified, a results folder for the instrument is
 * built, test limits are derived from the port power, and the operator is asked to attach a
 * standard. Form_Load drives the sequence and its order matters: ParseCommandLine must come before
 * AnalyzerInUse, because the resource name it sets decides which analyzer is described, and
 * SetTestLimits must follow the port-power read, because one limit depends on it. Each change to
 * WindowState is followed by notifyChanged so views redraw.
 */
#include "app/startup.h"

#include <QDir>

#include "app/prompts.h"
#include "app/run_driver.h"
#include "app/test_table.h"
#include "instrument/make_folder.h"
#include "app/model_table.h"
#include "instrument/number_text.h"
#include "app/power_limit_guard.h"
#include "app/session_helpers.h"

namespace marlix {

namespace {

// A plain substring test on the upper-case copy, so "/AUTO1" also satisfies "/AUTO", and a switch
// name inside a quoted value counts too.
bool has(const QString& upper, const char* sw) { return upper.contains(QLatin1String(sw)); }

// The number typed behind a switch, read from the command line as typed.
// The switch is found there too: the upper-case copy can be longer than the
// text (a sharp s becomes "SS"), so its positions are not the text's.
qint16 numberAfter(const QString& cmd, const char* sw) {
    const qsizetype found = cmd.indexOf(QLatin1String(sw), 0, Qt::CaseInsensitive);
    // When the switch is absent, reading starts at the end of the text. For "x /LOOP 3" the switch
    // is found at 2 and reading starts at 7, the blank before the 3.
    const qsizetype at = found < 0 ? cmd.size() : found + qsizetype(qstrlen(sw));
    const double value = LeadingNumber(QStringView(cmd).mid(at));
    // ToInt16 raises OverflowError outside 16 bits; it is turned into a Failure that names the
    // switch and the value.
    try {
        return ToInt16(value);
    } catch (const OverflowError&) {
        throw Failure(QStringLiteral("The number after %1 (%2) is outside the range -32768 to "
                                     "32767.")
                          .arg(QLatin1String(sw), PlainNumber(value)));
    }
}

// Returns the text between the first two double quotes at or after searchFrom, and throws Failure
// if there are fewer than two. For example, with cmd = /ResourceName "a b" and searchFrom 14, q1
// is 14 and q2 is 18, giving mid(15, 3) = "a b". A pair of adjacent quotes gives an empty value.
QString quotedValue(const QString& cmd, qsizetype searchFrom, const char* sw) {
    const qsizetype q1 = cmd.indexOf(QLatin1Char('"'), searchFrom);
    const qsizetype q2 = q1 < 0 ? -1 : cmd.indexOf(QLatin1Char('"'), q1 + 1);
    if (q2 < 0) {
        throw Failure(QStringLiteral("%1 needs its value in double quotes, for example "
                                     "%1 \"TCPIP0::analyzer::5025::SOCKET\".")
                          .arg(QLatin1String(sw)));
    }
    return cmd.mid(q1 + 1, q2 - q1 - 1);
}

}  // namespace

void ParseResourceArgs(const QString& cmd, SessionSettings& settings) {
    const qsizetype p = cmd.indexOf(QLatin1String("/ResourceName"), 0, Qt::CaseInsensitive);
    // Only reached when the switch is present. p + 14 is one past the 13-character switch, so the
    // search starts at the quote.
    settings.ResourceName = quotedValue(cmd, p + 14, "/ResourceName");
    const qsizetype q = cmd.indexOf(QLatin1String("/InstrumentName"), 0, Qt::CaseInsensitive);
    if (q >= 0) {
        // "/InstrumentName" has 15 characters, so q + 15 is directly behind it.
        settings.InstrumentName = quotedValue(cmd, q + 15, "/InstrumentName");
    } else {
        // Without the switch the name is the first quoted text from the
        // fifteenth character on, which may be the resource name itself.
        const qsizetype q1 = cmd.indexOf(QLatin1Char('"'), 14);
        const qsizetype q2 = q1 < 0 ? -1 : cmd.indexOf(QLatin1Char('"'), q1 + 1);
        // With fewer than two quotes in that range the name stays empty.
        settings.InstrumentName = q2 < 0 ? QString() : cmd.mid(q1 + 1, q2 - q1 - 1);
    }
}

void ParseCommandLine(const QString& cmd, SessionSettings& st, WindowState& window) {
    // The copy is used only to detect switches; numbers and quoted values are read from cmd
    // itself.
    const QString upper = cmd.toUpper();
    if (upper.contains(QLatin1String("/RESOURCENAME"))) {
        ParseResourceArgs(cmd, st);
        // The caption gets the instrument name appended, even when it is empty.
        window.caption += QStringLiteral("  -  ") + st.InstrumentName;
        st.UseResourceName = true;
    }
    if (has(upper, "/AUTO")) st.AutoRun = true;
    // Because of the substring test, /AUTO1 has already set AutoRun on the line above.
    if (has(upper, "/AUTO1")) st.AutoStay = true;
    if (has(upper, "/SPECS")) st.ShowSpecs = true;
    if (has(upper, "/NOKEYS")) st.NoKeys = true;
    if (has(upper, "/HIDE")) st.HideApp = true;
    if (has(upper, "/LOG")) st.LogSwitch = true;
    if (has(upper, "/ADC")) st.AdcMode = true;
    if (has(upper, "/WIDE")) st.WideLimits = true;
    if (has(upper, "/EXIT")) st.ExitWhenDone = true;
    if (has(upper, "/HOLD")) window.sweepWhileWaiting = false;
    if (has(upper, "/QUICK")) st.Quick = window.quickPass = true;
    if (has(upper, "/LOOP")) {
        st.LoopCount = numberAfter(cmd, "/LOOP");
        // Values below 2 become 5, so /LOOP 1 runs 5 passes and /LOOP 3 keeps 3. Loop mode also
        // forces AutoRun.
        if (st.LoopCount < 2) st.LoopCount = 5;
        st.Looping = st.AutoRun = true;
        window.loopCounterVisible = true;
    } else {
        // Outside loop mode the count is reset to 0.
        st.LoopCount = 0;
    }
    if (has(upper, "/DELAY")) {
        st.LoopInterval = numberAfter(cmd, "/DELAY");
        // The value comes from a 16-bit integer, so only 1 or more turns on waiting. /DELAY 0
        // changes nothing here, and the interval stays 0.
        if (st.LoopInterval > 0.45) {
            st.LoopWait = st.AutoRun = st.Looping = true;
            window.loopCounterVisible = true;
        }
    }
}

void initVars(Session& s) {
    // Copies the names in test order, indexes 0 to kTestCount - 1.
    for (int i = 0; i < kTestCount; ++i) s.TestName[i] = TestTableName(i);
}

void SetTestLimits(Session& s) {
    const double p = s.info.SourcePower;
    auto& t = s.TestLimit;
    // Every entry is zeroed first, so any entry not set below stays 0. s.info.SourcePower must
    // already hold the port power.
    for (auto& row : t)
        for (float& v : row) v = 0;
    t[2][0] = 3.0f;
    t[3][0] = 7.0f;
    t[3][1] = 8.0f;
    t[3][2] = 2.0f;
    t[3][3] = 12.0f;
    t[4][0] = 1.5f;
    // Follows the power: for example, -5 gives 65.
    t[5][0] = static_cast<float>(p + 70.0);
    // The comparison is strict: -10 gives 0.4, while -7 itself gives 0.25.
    t[6][0] = p < -7.0 ? 0.4f : 0.25f;
    t[6][1] = 0.5f;
    t[7][0] = 1.5f;
    t[7][1] = 6.0f;
    t[7][2] = 8.0f;
}

bool SerialSkipsSweepStability(const QString& serial) {
    // Serials issued after the cut-off are the flagged ones.
    auto after = [&](const char* cutoff) {
        // An ordinal, character-by-character comparison, not a numeric one. "MY61203958" is after
        // "MY61203957", and the cut-off itself is not.
        return QString::compare(serial, QLatin1String(cutoff), Qt::CaseSensitive) > 0;
    };
    if (serial.startsWith(QLatin1String("MY")) && after("MY61203957")) return true;
    if (serial.startsWith(QLatin1String("US")) && after("US61202814")) return true;
    // Serials with any other prefix never skip the test.
    return false;
}

QString SafeFolderName(const QString& text) {
    // The name comes from the instrument; it must not be able to choose
    // another folder (separators, "..") or confuse a file manager.
    QString safe;
    for (const QChar c : text) {
        const bool bad = c.unicode() < 0x20 || c.unicode() == 0x7f ||
                         QStringLiteral("/\\:*?\"<>|").contains(c);
        safe += bad ? QLatin1Char('_') : c;
    }
    // "." becomes "_" and ".." becomes "__". Empty text stays empty.
    if (safe == QLatin1String(".") || safe == QLatin1String("..")) safe.fill(QLatin1Char('_'));
    return safe;
}

QString AnalyzerInUse(const Session& s) {
    return QStringLiteral("Analyzer: ") +
           s.factory.describe(s.settings.UseResourceName ? s.settings.ResourceName : QString());
}

void Form_Load(Session& s, const QString& commandLine) {
    WindowState& w = s.window.state();
    w.outerHeightTwips = 6150;
    s.window.notifyChanged();

    const QString cmd = commandLine.trimmed();
    // ParseCommandLine may throw Failure, which ends start-up before anything is connected.
    ParseCommandLine(cmd, s.settings, w);
    w.analyzer = AnalyzerInUse(s);
    s.window.notifyChanged();
    emit s.window.analyzerShown(w.analyzer);
    initVars(s);

    ConnectAnalyzer(s);
    ReadIdentity(s);
    InstrumentInfo& info = s.info;
    // ReadIdentity must have filled Serial before this line.
    info.SkipSweepStability = SerialSkipsSweepStability(info.Serial);
    w.keptOnTop = true;
    s.window.notifyChanged();

    GetModelData(s);
    w.model = info.Model;
    w.serial = info.Serial;
    w.revision = info.FirmwareRev;
    w.options = QString(info.Options).replace(QLatin1Char(','), QLatin1Char(' '));
    // Needs option 103 or 104 (a substring match) and a serial that is not flagged. Only then is
    // the label of test 7, "Swp Stability", made clickable.
    if ((info.Options.contains(QLatin1String("103")) ||
         info.Options.contains(QLatin1String("104"))) &&
        !info.SkipSweepStability) {
        w.resultLabelEnabled[7] = true;
        info.SweepStabilityEnabled = true;
    }
    s.window.notifyChanged();

    QString base = s.analyzer.app->GetSystemFolders()->DirectoryPath(0);
    // Strips trailing separators but keeps at least one character, so a root path survives.
    while (base.size() > 1 && (base.endsWith(QLatin1Char('/')) || base.endsWith(QLatin1Char('\\'))))
        base.chop(1);
    const QString sep = QDir::separator();
    QString path = base + sep + QStringLiteral("Service") + sep;
    MakeFolder(path);
    path += QStringLiteral("Results") + sep;
    MakeFolder(path);
    // For model "X/1" and serial "S1", this folder is "X_1_S1".
    path += SafeFolderName(info.Model) + QLatin1Char('_') + SafeFolderName(info.Serial) + sep;
    MakeFolder(path);
    // The path ends with a separator, so callers append file names directly.
    s.ResultsPath = QDir::toNativeSeparators(path);

    CheckGlobalPowerLimit(s);
    info.SourcePower = s.analyzer.activeChannel->GetPortPower(1);
    // This must follow the power read on the line above.
    SetTestLimits(s);

    const QString attach = QStringLiteral(
        "Connect a Short or Open standard directly to Port 1. Do not use cables!\n"
        "To speed testing, and if available, you can connect a Short/Open to ALL "
        "ports now and select the proper configuration above.\n\n"
        "Select 'Begin' when ready.");
    // With AutoRun the message is shown and the run goes on; otherwise the box waits for the
    // operator.
    if (s.settings.AutoRun)
        UserMsgGoesOn(s, attach);
    else
        UserMsgBox(s, attach);
    w.keptOnTop = false;
    w.beginEnabled = true;
    w.focus = Focus::Begin;
    s.window.notifyChanged();

    if (s.settings.AutoRun) {
        // Picks the "standards on all ports" option (index 0) and presses Begin, as /AUTO
        // promises.
        optPrompt_Click(s, 0);
        cmdBegin_Click(s);
    }
}

}  // namespace marlix
