#pragma once

// The network backend: the analyzer's measurement application reached over
// the LAN through its SCPI socket server, named by a VISA resource string
// "TCPIP0::host::5025::SOCKET". Each operation is the command of the SCPI
// table joined with "*ESR?" in one line, so it costs one round trip: the
// event status register says whether the instrument refused it, and only
// then is the error queue read for the instrument's own text.

#include <QString>
#include <memory>
#include <optional>

#include "instrument/analyzer_interface.h"
#include "instrument/scpi_table.h"

namespace marlix {

class EventClock;

struct SocketResource {
    QString host;  // IPv6 without its brackets
    quint16 port = 0;
};

// The resource form the network backend takes, as messages name it.
inline constexpr const char* kSocketResourceForm = "TCPIP0::<host>::<port>::SOCKET";

// The host and port of a "TCPIP[board]::host::port::SOCKET" resource;
// nothing for a resource that is not a TCPIP one. Throws AnalyzerError for
// a TCPIP resource of another form (VXI-11, HiSLIP) or a bad host or port,
// naming the form that is supported.
std::optional<SocketResource> ParseSocketResource(const QString& resource);

// The per-user data folder of Marlix (~/.local/share/Marlix, honouring
// XDG_DATA_HOME): the results go below it when the analyzer is remote.
QString LocalDataFolder();

// Connects to the analyzer at `resource` (see ParseSocketResource). Throws
// AnalyzerError naming the resource and the system's reason. `roundTrips`,
// when given, counts every exchange on the connection.
std::shared_ptr<AnalyzerApplication> ConnectScpiAnalyzer(
    const QString& resource, const ScpiTable& table, EventClock& clock,
    std::shared_ptr<quint64> roundTrips = {});

// The program's factory: the simulated analyzer in process, and the network
// backend for a resource name that is a SCPI socket.
class AnalyzerRouter : public AnalyzerFactory {
  public:
    AnalyzerRouter(AnalyzerFactory& local, ScpiTable table, EventClock& clock);
    std::shared_ptr<AnalyzerApplication> CreateApplication(const QString& progId) override;
    std::shared_ptr<Configurator> CreateConfigurator(const QString& progId) override;
    QString describe(const QString& resource) const override;
    // Exchanges made over the network so far, for the benchmark.
    quint64 roundTrips() const { return *roundTrips_; }

  private:
    AnalyzerFactory& local_;
    ScpiTable table_;
    EventClock& clock_;
    std::shared_ptr<quint64> roundTrips_ = std::make_shared<quint64>(0);
};

}  // namespace marlix
