/*
 * Implements the analyzer automation interface over a SCPI socket. A resource of the form
 * TCPIP::host::port::SOCKET is parsed, and one Remote is built holding the connection, a copy of
 * the command table and the link that sends table entries. Every object the application hands out
 * keeps that Remote alive and turns each call into a link request: a table key plus the arguments
 * as text. Preset forbids reconnecting and markIdleUntilPreset allows it again; after any
 * reconnect the link is prepared afresh. AnalyzerRouter sends socket resources here and every
 * other resource to the local factory.
 */
#include "instrument/scpi_backend.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QStandardPaths>

#include "instrument/make_folder.h"
#include "instrument/scpi_connection.h"
#include "instrument/scpi_link.h"

namespace marlix {

namespace {

// Quoted in the refusal message so the operator sees the one accepted form.
const QString kSupportedForm = QStringLiteral("TCPIP0::<host>::5025::SOCKET");

// Argument text forms: doubles through ScpiNumber, ints as plain decimals, and booleans through
// ScpiBool.
QString num(double v) { return ScpiNumber(v); }
QString num(int v) { return QString::number(v); }
QString flag(bool v) { return ScpiBool(v); }

// Owns the connection; every object handed out holds it, so the socket
// lives as long as anything of the application does.
struct Remote {
    // Members are initialised in declaration order: table, then connection, then link. The link is
    // bound to this->table, the Remote's own copy, so it stays valid after the caller's table is
    // gone. Reordering the members would hand the link an unbuilt table. The value of
    // MARLIX_SCPI_LOG is passed to the connection unread.
    Remote(const QString& resource, const SocketResource& where, const ScpiTable& table,
           EventClock& clock, std::shared_ptr<quint64> roundTrips)
        : table(table),
          connection(resource, where.host, where.port, clock, ScpiLimits::fromEnvironment(),
                     qEnvironmentVariable("MARLIX_SCPI_LOG"), std::move(roundTrips)),
          link(connection, this->table) {
        // Repeats the prepare step that ConnectScpiAnalyzer runs after the first open. The
        // captured this lives as long as the connection, because both belong to the same Remote.
        connection.setOnReconnected([this] { link.prepare(); });
    }
    const ScpiTable table;
    ScpiConnection connection;
    ScpiLink link;
};
using RemotePtr = std::shared_ptr<Remote>;

// Holds nothing but the Remote, so every ScpiChannel handed out addresses the same active channel
// on the analyzer.
class ScpiChannel : public Channel {
  public:
    explicit ScpiChannel(RemotePtr r) : r_(std::move(r)) {}
    void SetStartFrequency(double hz) override { set("Channel.SetStartFrequency", {num(hz)}); }
    void SetStopFrequency(double hz) override { set("Channel.SetStopFrequency", {num(hz)}); }
    void SetCenterFrequency(double hz) override { set("Channel.SetCenterFrequency", {num(hz)}); }
    void SetSpan(double hz) override { set("Channel.SetSpan", {num(hz)}); }
    void SetCwFrequency(double hz) override { set("Channel.SetCwFrequency", {num(hz)}); }
    double GetStopFrequency() override { return r_->link.number("Channel.GetStopFrequency"); }
    void SetIfBandwidth(double hz) override { set("Channel.SetIfBandwidth", {num(hz)}); }
    void SetNumberOfPoints(int points) override {
        set("Channel.SetNumberOfPoints", {num(points)});
    }
    void SetSweepType(int type) override { set("Channel.SetSweepType", {num(type)}); }
    double GetPortPower(int port) override {
        return r_->link.number("Channel.GetPortPower", {num(port)});
    }
    void SetPortPower(int port, double dbm) override {
        set("Channel.SetPortPower", {num(port), num(dbm)});
    }
    void SetChannelSwitch(bool on) override { set("Channel.SetChannelSwitch", {flag(on)}); }
    // The third argument is the number of sweeps the call waits on: 1 when waiting, 0 when the
    // sweep is only started. TriggerSweeps passes count or 0 in the same place.
    void TriggerSingleSweep(bool wait) override {
        r_->link.run("Channel.TriggerSingleSweep", {flag(wait)}, wait ? 1 : 0);
    }
    void SetSweepGenerationMode(int mode) override {
        set("Channel.SetSweepGenerationMode", {num(mode)});
    }
    void SetDwellTime(double seconds) override { set("Channel.SetDwellTime", {num(seconds)}); }
    void SetAveraging(bool on) override { set("Channel.SetAveraging", {flag(on)}); }
    void SetAveragingFactor(int factor) override {
        set("Channel.SetAveragingFactor", {num(factor)});
    }
    void RestartAveraging() override { set("Channel.RestartAveraging", {}); }
    void TriggerSweeps(int count, bool wait) override {
        r_->link.run("Channel.TriggerSweeps", {num(count), flag(wait)}, wait ? count : 0);
    }
    void SetFastSweepMode(bool on) override { set("Channel.SetFastSweepMode", {flag(on)}); }
    void SetExtendedChannelSetting(int setting) override {
        set("Channel.SetExtendedChannelSetting", {num(setting)});
    }

  private:
    // Plain settings go through run with no sweep count.
    void set(const char* key, const QStringList& values) { r_->link.run(key, values); }
    RemotePtr r_;
};

class ScpiDisplay : public TraceDisplay {
  public:
    explicit ScpiDisplay(RemotePtr r) : r_(std::move(r)) {}
    void SetScalePerDivision(double db) override {
        r_->link.run("Display.SetScalePerDivision", {num(db)});
    }
    void SetReferencePosition(double division) override {
        r_->link.run("Display.SetReferencePosition", {num(division)});
    }

  private:
    RemotePtr r_;
};

// The marker number fixed at creation is sent as the first argument of every marker command.
class ScpiMarker : public Marker {
  public:
    ScpiMarker(RemotePtr r, int number) : r_(std::move(r)), number_(number) {}
    void SearchMinimum() override { r_->link.run("Marker.SearchMinimum", {num(number_)}); }
    void SearchMaximum() override { r_->link.run("Marker.SearchMaximum", {num(number_)}); }
    double GetMarkerValue(int part) override {
        return r_->link.number("Marker.GetMarkerValue", {num(number_), num(part)});
    }

  private:
    RemotePtr r_;
    int number_;
};

class ScpiMeasurement : public Measurement {
  public:
    explicit ScpiMeasurement(RemotePtr r) : r_(std::move(r)) {}
    void SetParameter(const QString& receiver, int sourcePort) override {
        r_->link.run("Measurement.SetParameter", {receiver, num(sourcePort)});
    }
    double GetTraceMean() override { return r_->link.number("Measurement.GetTraceMean"); }
    double GetTracePeakToPeak() override {
        return r_->link.number("Measurement.GetTracePeakToPeak");
    }
    void SetTraceMath(int mode) override { r_->link.run("Measurement.SetTraceMath", {num(mode)}); }
    void StoreTraceToMemory() override { r_->link.run("Measurement.StoreTraceToMemory"); }
    // A fresh wrapper is made on each call. It has no state of its own, so separate wrappers act
    // on the same display.
    std::shared_ptr<TraceDisplay> GetTraceDisplay() override {
        return std::make_shared<ScpiDisplay>(r_);
    }
    std::shared_ptr<Marker> GetMarker(int number) override {
        return std::make_shared<ScpiMarker>(r_, number);
    }

  private:
    RemotePtr r_;
};

class ScpiLimitsObject : public PowerLimits {
  public:
    explicit ScpiLimitsObject(RemotePtr r) : r_(std::move(r)) {}
    bool GetPortPowerLimitEnabled(int port) override {
        return r_->link.boolean("Limits.GetPortPowerLimitEnabled", {num(port)});
    }
    double GetPortPowerLimit(int port) override {
        return r_->link.number("Limits.GetPortPowerLimit", {num(port)});
    }
    void SetPortPowerLimitEnabled(int port, bool enabled) override {
        r_->link.run("Limits.SetPortPowerLimitEnabled", {num(port), flag(enabled)});
    }

  private:
    RemotePtr r_;
};

class ScpiWindow : public AnalyzerWindow {
  public:
    explicit ScpiWindow(RemotePtr r) : r_(std::move(r)) {}
    void SetWindowTitle(const QString& title) override {
        r_->link.run("Window.SetWindowTitle", {title});
    }

  private:
    RemotePtr r_;
};

class ScpiParserObject : public ScpiParser {
  public:
    explicit ScpiParserObject(RemotePtr r) : r_(std::move(r)) {}
    QString Execute(const QString& command) override { return r_->link.execute(command); }

  private:
    RemotePtr r_;
};

// Answered on this computer, never by the analyzer. Only index 0 is known, and each call creates
// the data folder and its parents if needed. A FileError from MakeFolder passes through.
class LocalFolders : public SystemFolders {
  public:
    QString DirectoryPath(int index) override {
        if (index != 0)
            throw AnalyzerError(QStringLiteral("Folder index %1 is not known").arg(index));
        const QString folder = LocalDataFolder();
        MakeFolder(folder, true);
        return folder;
    }
};

class ScpiApplication : public AnalyzerApplication {
  public:
    explicit ScpiApplication(RemotePtr r) : r_(std::move(r)) {}
    void SetApplicationSwitch(bool on) override {
        r_->link.run("App.SetApplicationSwitch", {flag(on)});
    }
    // The preset runs first and only then forbids reconnecting. If the preset throws, the
    // reconnect setting stays as it was.
    void Preset() override {
        r_->link.run("App.Preset");
        r_->connection.allowReconnect(false);
    }
    // Reconnecting stays allowed until the next Preset.
    void markIdleUntilPreset() override { r_->connection.allowReconnect(true); }
    void ShowUiElement(int element, bool visible) override {
        r_->link.run("App.ShowUiElement", {num(element), flag(visible)});
    }
    void SetApplicationVisible(bool visible) override {
        r_->link.run("App.SetApplicationVisible", {flag(visible)});
    }
    void SetApplicationOption(bool on) override {
        r_->link.run("App.SetApplicationOption", {flag(on)});
    }
    std::shared_ptr<ScpiParser> GetScpiParser() override {
        return std::make_shared<ScpiParserObject>(r_);
    }
    std::shared_ptr<Channel> GetActiveChannel() override {
        return std::make_shared<ScpiChannel>(r_);
    }
    std::shared_ptr<Measurement> GetActiveMeasurement() override {
        return std::make_shared<ScpiMeasurement>(r_);
    }
    std::shared_ptr<AnalyzerWindow> GetActiveWindow() override {
        return std::make_shared<ScpiWindow>(r_);
    }
    std::shared_ptr<PowerLimits> GetPowerLimits() override {
        return std::make_shared<ScpiLimitsObject>(r_);
    }
    std::shared_ptr<SystemFolders> GetSystemFolders() override {
        return std::make_shared<LocalFolders>();
    }
    // The reply text of the query is returned as it comes.
    QString GetIdentity() override { return r_->link.run("App.GetIdentity"); }
    QString GetOptions() override { return r_->link.run("App.GetOptions"); }
    int GetNumberOfPorts() override { return r_->link.integer("App.GetNumberOfPorts"); }
    void CreateMeasurement(int channel, const QString& receiver, int sourcePort,
                           int window) override {
        r_->link.run("App.CreateMeasurement", {num(channel), receiver, num(sourcePort), num(window)});
    }
  private:
    RemotePtr r_;
};

// Keeps references to the local factory, the table and the clock, so all three must outlive it.
// table_ refers to the router's own table member.
class RoutingConfigurator : public Configurator {
  public:
    RoutingConfigurator(AnalyzerFactory& local, QString progId, const ScpiTable& table,
                        EventClock& clock, std::shared_ptr<quint64> roundTrips)
        : local_(local),
          progId_(std::move(progId)),
          table_(table),
          clock_(clock),
          roundTrips_(std::move(roundTrips)) {}
    // A socket resource connects over SCPI, and a resource not starting with TCPIP goes to the
    // local configurator. A malformed TCPIP resource throws from ParseSocketResource instead of
    // falling back.
    std::shared_ptr<AnalyzerApplication> automationInterface(const QString& resource) override {
        if (ParseSocketResource(resource))
            return ConnectScpiAnalyzer(resource, table_, clock_, roundTrips_);
        return local_.CreateConfigurator(progId_)->automationInterface(resource);
    }

  private:
    AnalyzerFactory& local_;
    QString progId_;
    const ScpiTable& table_;
    EventClock& clock_;
    std::shared_ptr<quint64> roundTrips_;
};

}  // namespace

// Three outcomes: nullopt when the text does not start with TCPIP, optional digits and "::";
// AnalyzerError for a TCPIP form that is not a valid socket resource; otherwise the host and port.
// Case is ignored, so "tcpip::analyzer::5025::socket" gives host "analyzer" and port 5025, while
// "TCPIP0::analyzer::inst0::INSTR" is refused.
std::optional<SocketResource> ParseSocketResource(const QString& resource) {
    const QString text = resource.trimmed();
    static const QRegularExpression tcpip(QStringLiteral("^TCPIP\\d*::"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (!tcpip.match(text).hasMatch()) return std::nullopt;
    // The host is either a bracketed run without "]" or a run without ":", "[" or "]". The port is
    // one to five digits, so "0" and "99999" pass the pattern and are caught by the range check
    // below.
    static const QRegularExpression socket(
        QStringLiteral("^TCPIP\\d*::(\\[[^\\]]*\\]|[^:\\[\\]]+)::(\\d{1,5})::SOCKET$"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = socket.match(text);
    const QString refusal =
        QStringLiteral("The resource \"%1\" is not supported: Marlix reaches an analyzer through "
                       "its SCPI socket server, \"%2\" (the analyzer application's SCPI socket "
                       "port, 5025 by convention)")
            .arg(resource, kSupportedForm);
    if (!m.hasMatch()) throw AnalyzerError(refusal);
    QString host = m.captured(1);
    // The brackets are removed and what is left must parse as an IPv6 address. A bracketed name or
    // IPv4 address is refused.
    if (host.startsWith(QLatin1Char('['))) {
        host = host.mid(1, host.size() - 2);
        if (QHostAddress(host).protocol() != QAbstractSocket::IPv6Protocol)
            throw AnalyzerError(QStringLiteral("The resource \"%1\" has \"[%2]\" where an IPv6 "
                                               "address was expected")
                                    .arg(resource, host));
    }
    // At most five digits, so toInt cannot overflow.
    const int port = m.captured(2).toInt();
    if (port < 1 || port > 65535)
        throw AnalyzerError(
            QStringLiteral("The resource \"%1\" has port %2; ports are 1 to 65535").arg(resource).arg(port));
    return SocketResource{host, static_cast<quint16>(port)};
}

// Only composes the path; LocalFolders creates it when asked.
QString LocalDataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Marlix");
}

std::shared_ptr<AnalyzerApplication> ConnectScpiAnalyzer(const QString& resource,
                                                         const ScpiTable& table, EventClock& clock,
                                                         std::shared_ptr<quint64> roundTrips) {
    const auto where = ParseSocketResource(resource);
    // Unlike ParseSocketResource, a non-TCPIP resource is an error here, since the caller asked
    // for a network connection.
    if (!where) throw AnalyzerError(QStringLiteral("\"%1\" is no SCPI socket resource").arg(resource));
    auto remote = std::make_shared<Remote>(resource, *where, table, clock, std::move(roundTrips));
    // The connection must be open before prepare, which sends through it.
    remote->connection.open();
    remote->link.prepare();
    // The returned application holds the Remote, and so does every object it hands out, so the
    // socket closes only after the last of them is released.
    return std::make_shared<ScpiApplication>(remote);
}

AnalyzerRouter::AnalyzerRouter(AnalyzerFactory& local, ScpiTable table, EventClock& clock)
    : local_(local), table_(std::move(table)), clock_(clock) {}

// Applications created by program identifier are always local; only the configurator routes to the
// network.
std::shared_ptr<AnalyzerApplication> AnalyzerRouter::CreateApplication(const QString& progId) {
    return local_.CreateApplication(progId);
}

// A refused TCPIP form still counts as a network resource, so its description never comes from the
// local factory. The refusal itself is raised at connection. The table's source is shown as "built
// in" when it names the built-in table.
QString AnalyzerRouter::describe(const QString& resource) const {
    bool network = false;
    try {
        network = ParseSocketResource(resource).has_value();
    } catch (const AnalyzerError&) {
        // A TCPIP form that is refused at connection: said there.
        network = true;
    }
    if (!network) return local_.describe(resource);
    return QStringLiteral("%1 over the network, SCPI table %2")
        .arg(resource, table_.source() == BuiltInScpiTableName() ? QStringLiteral("built in")
                                                                   : table_.source());
}

std::shared_ptr<Configurator> AnalyzerRouter::CreateConfigurator(const QString& progId) {
    // Every configurator gets the same roundTrips_ pointer, and so does each connection it opens.
    return std::make_shared<RoutingConfigurator>(local_, progId, table_, clock_, roundTrips_);
}

}  // namespace marlix
