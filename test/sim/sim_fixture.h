#pragma once

// A simulated analyzer made from a profile text, with the objects a check
// holds, for the simulator's own tests.

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <memory>

#include "instrument/analyzer_interface.h"
#include "sim/profile.h"
#include "sim/sim_state.h"
#include "sim/simulated_analyzer.h"

namespace marlix::sim::testing {

// The profile text with "noise": 0 added unless it sets the noise itself.
inline std::shared_ptr<const Profile> ExactProfile(const QString& json) {
    QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    if (!o.contains(u"noise")) o.insert(QStringLiteral("noise"), 0);
    return SimulatedAnalyzer::parseProfile(QJsonDocument(o).toJson(), QStringLiteral("test.json"));
}

inline SimulatedAnalyzer& KeepingJournal(SimulatedAnalyzer& analyzer) {
    analyzer.keepJournal();
    return analyzer;
}

struct Sim {
    explicit Sim(const QString& json = QStringLiteral("{}"), const QString& journalPath = {})
        : analyzer(ExactProfile(json), journalPath),
          app(KeepingJournal(analyzer).CreateApplication(
              QStringLiteral("CalvoraTavin620X.Application"))),
          parser(app->GetScpiParser()) {}

    const Profile& profile() const { return *analyzer.state().profile; }
    // Preset, then the active channel and measurement fetched again.
    void preset() {
        app->Preset();
        channel = app->GetActiveChannel();
        measurement = app->GetActiveMeasurement();
    }
    double markerValueAfter(bool maximum) {
        const auto marker = measurement->GetMarker(1);
        maximum ? marker->SearchMaximum() : marker->SearchMinimum();
        return marker->GetMarkerValue(1);
    }
    QString lastJournalLine() const { return analyzer.journal().constLast(); }

    SimulatedAnalyzer analyzer;
    std::shared_ptr<AnalyzerApplication> app;
    std::shared_ptr<ScpiParser> parser;
    std::shared_ptr<Channel> channel;
    std::shared_ptr<Measurement> measurement;
};

// The register write that sets the source attenuator stage k of a port pair.
inline QString PokeStage(int pair, int k) {
    return QStringLiteral("DIAG:POKE:LONG  %1,%2")
        .arg(66596 + (pair - 1) * 16777216)
        .arg((7 - k) * 2228224);
}

}  // namespace marlix::sim::testing
