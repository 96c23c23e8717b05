#include "app/session_helpers.h"

#include "app/session.h"
#include "instrument/number_text.h"

namespace marlix {

namespace {
const QString kApplicationProgId = QStringLiteral("CalvoraTavin620X.Application");
const QString kConfiguratorProgId = QStringLiteral("VNAconfigurator.VNAconfigurator");
}  // namespace

void ConnectAnalyzer(Session& s) {
    AnalyzerObjects& a = s.analyzer;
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
    // The queue is drained until the application says it is empty; an
    // application that never does keeps start-up here, as the operator would
    // see on the instrument itself.
    while (!a.parser->Execute(QStringLiteral("system:error?")).startsWith(QLatin1String("+0"))) {
    }
    a.parser->Execute(QStringLiteral("*CLS"));
    s.info.MaxFrequency = LeadingNumber(a.parser->Execute(QStringLiteral("sens:freq:stop? MAX")));
}

QString AnalyzerDataFolder(AnalyzerFactory& factory) {
    return factory.CreateApplication(kApplicationProgId)->GetSystemFolders()->DirectoryPath(0);
}

void ReadIdentity(Session& s) {
    const QString identity = s.analyzer.app->GetIdentity();
    const QStringList fields = identity.split(QLatin1Char(','));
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
    if (ms <= 0) return;
    s.waitFor(ms);
}

void IdleDelay(Session& s, qint32 ms) {
    // The waits are event-driven, so the long wait needs no coarser polling.
    Delay(s, ms);
}

qint16 TestBit(qint32 value, qint16 bit) {
    if (bit < 0 || bit > 31) return -1;
    return static_cast<qint16>((static_cast<quint32>(value) >> bit) & 1u);
}

}  // namespace marlix
