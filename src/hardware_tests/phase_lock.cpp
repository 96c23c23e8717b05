#include <cmath>
#include <optional>

#include "app/prompts.h"
#include "app/session.h"
#include "instrument/errors.h"
#include "instrument/number_text.h"
#include "app/session_helpers.h"
#include "hardware_tests/result_recording.h"

namespace marlix {

namespace {

const QString kName = QStringLiteral("Phase lock");

// True when the text starts, after blanks, with what the leading-number
// conversion reads as a number: LeadingNumber alone cannot tell "junk" from 0.
bool HasLeadingNumber(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) ++i;
    if (i < text.size() && text[i] == QLatin1Char('.')) ++i;
    return i < text.size() && text[i].isDigit() && text[i].unicode() < 0x80;
}

// The hardware error word from the reply to "diag:hwerr?". A reply that is
// no number, or one beyond 32 bits, is not an error word at all.
qint32 ErrorWord(const QString& reply) {
    if (!HasLeadingNumber(reply)) {
        throw Failure(QStringLiteral("The reply \"%1\" to diag:hwerr? is not a number.")
                          .arg(reply.trimmed()));
    }
    const double whole = std::nearbyint(LeadingNumber(reply));
    if (!(whole >= -2147483648.0 && whole <= 2147483647.0)) {
        throw OverflowError(
            QStringLiteral("Overflow: the reply \"%1\" to diag:hwerr? does not fit a 32-bit "
                           "integer.")
                .arg(reply.trimmed()));
    }
    return static_cast<qint32>(whole);
}

}  // namespace

void RunPhaseLockTest(Session& s) {
    s.CurrentTest = 1;
    UserMsgBox(s, QStringLiteral("Checking for proper phase lock"));
    LogTestBanner(s, s.CurrentTest);
    PresetAnalyzer(s);
    AnalyzerObjects& a = s.analyzer;
    a.activeChannel = a.app->GetActiveChannel();
    a.activeMeasurement = a.app->GetActiveMeasurement();
    const QString prefix = QStringLiteral("Testing Source") + SignedBlankNumber(0) +
                           QLatin1Char(';');
    Channel& channel = *a.activeChannel;
    channel.SetStartFrequency(1250000000);
    channel.SetStopFrequency(2500000000);
    channel.SetIfBandwidth(1000);
    channel.SetNumberOfPoints(1601);

    // The application reports a lock lost in mid-sweep as an error, not in
    // the error word, so the sweeps and the word are read under one guard.
    // Only errors are caught: the operator's Exit (ProgramEnd) passes through.
    std::optional<QString> error;
    float powerLevel = 0;
    qint32 word = 0;
    try {
        channel.TriggerSingleSweep(true);
        // The first word still holds what the preset and the set-up raised.
        a.parser->Execute(QStringLiteral("diag:hwerr?"));
        Delay(s, 100);
        channel.TriggerSingleSweep(true);
        powerLevel = static_cast<float>(channel.GetPortPower(1));
        word = ErrorWord(a.parser->Execute(QStringLiteral("diag:hwerr?")));
    } catch (const Failure& e) {
        error = e.description();
    }

    if (error) {
        if (error->contains(QLatin1String("Phase lock"), Qt::CaseSensitive)) {
            ReportFailure(s, QStringLiteral("Phase lock lost during full sweep!"), Measured{kName});
            const BoxAnswer answer = ShowMessageBox(
                s, MessageBox{QStringLiteral("Phase Lock Lost!"),
                              QStringLiteral("Phase lock lost during full sweep!\n\n"
                                             "This Marlix routine may refuse to run on subsequent "
                                             "tests until this is fixed.\n"
                                             "Do you want to continue?"),
                              BoxIcon::Exclamation, BoxButtons::YesNo});
            if (answer != BoxAnswer::Yes) cmdExit_Click(s);
            return;  // the cell is already Fail
        }
        ShowMessageBox(s, MessageBox{QStringLiteral("Unexpected Error"),
                                     QStringLiteral("Phase Lock test failed for: \n") + *error +
                                         QStringLiteral("\nThis routine will end."),
                                     BoxIcon::Critical, BoxButtons::Ok});
        // Not an operator's stop: the run ends on an error.
        s.outcome.errorEnds(*error, s.AnyFail);
        throw ProgramEnd();
    }

    const Measured m{kName, powerLevel, QStringLiteral("dBm")};
    const bool sourceLost = TestBit(word, 0) != 0;
    const bool loLost = TestBit(word, 1) != 0;
    if (!sourceLost && !loLost) {
        ReportPass(s, prefix + QStringLiteral(" Phase lock passed at a power level of ") +
                          SignedBlankNumber(powerLevel) + QStringLiteral(" dBm."),
                   m);
    } else {
        QString msg = prefix;
        if (sourceLost) msg += QStringLiteral(" Source Phase Lock lost during sweep.");
        if (loLost) msg += QStringLiteral(" LO Phase Lock lost during sweep.");
        ReportFailure(s, msg, m);
    }
    MarkPass(s);
}

}  // namespace marlix
