/*
 * Connects to and prepares the analyzer through the factory's automation objects, reads its
 * identity and error queue, and wraps the session's waits. ConnectAnalyzer presets the analyzer
 * and sets a zero-span single sweep. It then obtains the SCPI parser, which DrainErrorQueue needs
 * for its reads. The queue is emptied before *CLS and before the maximum-frequency query.
 */
#include "app/session_helpers.h"

#include "app/session.h"
#include "instrument/number_text.h"
#include "instrument/scpi_text.h"

namespace marlix {

namespace {
const QString kApplicationProgId = QStringLiteral("CalvoraTavin620X.Application");
const QString kConfiguratorProgId = QStringLiteral("VNAconfigurator.VNAconfigurator");
}  // namespace

void DrainErrorQueue(Session& s) {
    // An entry is judged by its number: analyzers write the empty queue as
    // 0 or +0. One that never says it is empty must not hold start-up for
    // ever, so the reads are bounded as the network backend bounds its own.
    QString last;
    for (int i = 0; i < kMaxErrorQueueReads; ++i) {
        last = s.analyzer.parser->Execute(QStringLiteral("system:error?"));
        const auto number = ErrorQueueNumber(last);
        // Replies without a number, and nonzero numbers, keep the loop reading; only a reply whose
        // number is 0 ends it.
        if (number && *number == 0) return;
    }
    throw AnalyzerError(
        QStringLiteral("The error queue of %1 did not say it was empty within %2 reads of "
                       "\"system:error?\"; the last reply was \"%3\"")
            .arg(s.settings.UseResourceName ? s.settings.ResourceName
                                            : QStringLiteral("the analyzer application"),
                 QString::number(kMaxErrorQueueReads), ShowControlCharacters(last.left(200))));
}

void ConnectAnalyzer(Session& s) {
    AnalyzerObjects& a = s.analyzer;
    // With a resource name the application comes from the configurator for that resource;
    // otherwise it is created directly.
    if (s.settings.UseResourceName) {
        a.configurator = s.factory.CreateConfigurator(kConfiguratorProgId);
        a.app = a.configurator->automationInterface(s.settings.ResourceName);
    } else {
        a.app = s.factory.CreateApplication(kApplicationProgId);
    }
    a.app->SetApplicationSwitch(true);
    PresetAnalyzer(s);
    Delay(s, 100);
    a.activeChannel = a.app->GetActiveChannel();
    a.activeChannel->SetCenterFrequency(500000000);
    a.activeChannel->SetSpan(0);
    a.activeChannel->TriggerSingleSweep(true);
    a.parser = a.app->GetScpiParser();
    DrainErrorQueue(s);
    a.parser->Execute(QStringLiteral("*CLS"));
    s.info.MaxFrequency = LeadingNumber(a.parser->Execute(QStringLiteral("sens:freq:stop? MAX")));
}

QString AnalyzerDataFolder(AnalyzerFactory& factory) {
    // Creates a new application object only to ask it for folder 0, apart from the session's own
    // objects.
    return factory.CreateApplication(kApplicationProgId)->GetSystemFolders()->DirectoryPath(0);
}

void ReadIdentity(Session& s) {
    const QString identity = s.analyzer.app->GetIdentity();
    const QStringList fields = identity.split(QLatin1Char(','));
    // The fields are maker, model, serial and firmware. The maker and any fields after the fourth
    // are not used.
    if (fields.size() < 4) {
        throw AnalyzerError(
            QStringLiteral("The analyzer's identification \"%1\" has %2 fields; maker, model, "
                           "serial number and firmware revision were expected.")
                .arg(identity)
                .arg(fields.size()));
    }
    s.info.Model = fields.at(1).trimmed();
    s.info.Serial = fields.at(2).trimmed().toUpper();
    s.info.FirmwareRev = fields.at(3).trimmed().toUpper();
    s.info.Options = s.analyzer.app->GetOptions();
}

void PresetAnalyzer(Session& s) {
    AnalyzerApplication& app = *s.analyzer.app;
    app.Preset();
    s.clock.processEvents();
    if (s.settings.NoKeys) {
        app.ShowUiElement(8, false);
        app.ShowUiElement(1, false);
    }
    if (s.settings.HideApp) {
        app.SetApplicationVisible(false);
        s.clock.processEvents();
    }
}

void Delay(Session& s, qint32 ms) {
    // Zero or a negative value returns before waitFor, so no operator input is handled either.
    if (ms <= 0) return;
    s.waitFor(ms);
}

void IdleDelay(Session& s, qint32 ms) {
    // The waits are event-driven, so the long wait needs no coarser polling.
    Delay(s, ms);
}

qint16 TestBit(qint32 value, qint16 bit) {
    // The shift is done on the unsigned value, so bit 31 of a negative number reads 1; for
    // example, -1 gives 1 for every bit.
    if (bit < 0 || bit > 31) return -1;
    return static_cast<qint16>((static_cast<quint32>(value) >> bit) & 1u);
}

}  // namespace marlix
