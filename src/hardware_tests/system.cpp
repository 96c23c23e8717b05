/*
 * Checks the analyzer's internal node voltages against a table of per-node limits. After a preset
 * it sets a single-frequency sweep at 2 GHz and sends one SCPI query. The comma-separated reply
 * holds the readings, matched to the table's nodes by position. Each reading is compared with its
 * node's low and high limit. One pass line follows only when no node failed.
 */
#include <QStringList>

#include "app/prompts.h"
#include "app/session.h"
#include "instrument/number_text.h"
#include "app/session_helpers.h"
#include "hardware_tests/node_limits.h"
#include "hardware_tests/result_recording.h"

namespace marlix {

namespace {

// Limit suffix shared by both report forms; a node with Low 4.75 and High 5.25 gives "       Limit
// = 4.75 to 5.25".
QString limitText(const NodeLimit& node) {
    return QStringLiteral("       Limit = ") + PlainNumber(node.Low) + QStringLiteral(" to ") +
           PlainNumber(node.High);
}

}  // namespace

void RunSystemTest(Session& s) {
    s.CurrentTest = 0;
    const NodeLimitTable nodes = LoadNodeLimits();
    UserMsgBox(s, QStringLiteral("Checking System"));
    LogTestBanner(s, s.CurrentTest);
    bool failed = false;
    PresetAnalyzer(s);

    // The channel held from before the preset is still the active one.
    Channel& channel = *s.analyzer.activeChannel;
    channel.SetSweepType(3);
    channel.SetCwFrequency(2000000000);
    channel.TriggerSingleSweep(true);
    Delay(s, 100);

    QString reply = s.analyzer.parser->Execute(QStringLiteral("DIAG:abus? 1"));
    // Quotes are stripped before splitting, so a reply of "1.2,3.4" yields the readings 1.2 and
    // 3.4 for the first two nodes.
    reply.remove(QLatin1Char('"'));
    const QStringList readings = reply.split(QLatin1Char(','));

    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const NodeLimit& node = nodes[i];
        const bool present = qsizetype(i) < readings.size();
        // A short reply leaves nodes unread; counting them as 0 V would let a
        // node whose range includes 0 pass unseen, so a missing reading
        // always fails and says so.
        QString value = QStringLiteral("no reading");
        bool within = false;
        Measured m{QStringLiteral("Node ") + node.Name, {}, QStringLiteral("V"), node.Low, node.High};
        if (present) {
            const double r = LeadingNumber(readings.at(qsizetype(i)));
            m.value = r;
            // The reading is narrowed to single precision before it is compared with the limits;
            // the reported value keeps the full double.
            const float single = static_cast<float>(r);
            within = node.Low <= single && single <= node.High;
            value = PlainNumber(r);
        }

        // ADC mode reports every node with its value and limit. Otherwise only out-of-tolerance
        // nodes are reported, with the limit added when ShowSpecs is set.
        if (s.settings.AdcMode) {
            const QString msg =
                QStringLiteral("Node ") + node.Name + QStringLiteral(": ") + value + limitText(node);
            ReportMeasured(s, within, msg, m);
            failed = failed || !within;
        } else if (!within) {
            QString msg = QStringLiteral("Out of tolerance for node ") + node.Name +
                          QStringLiteral(": ") + value;
            if (s.settings.ShowSpecs) msg += limitText(node);
            ReportFailure(s, msg, m);
            failed = true;
        }
    }

    if (!failed) {
        ReportPass(s, QStringLiteral("All node voltage tests passed."),
                   Measured{QStringLiteral("All node voltages")});
    }
    MarkPass(s);
}

}  // namespace marlix
