// The System test's reading of the "DIAG:abus? 1" reply: any reply the
// analyzer might send (the simulated analyzer returns a string profile value
// as it stands) ends in a Pass or a Fail of the test, never in a crash.

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>

#include "app/session.h"
#include "app/startup.h"
#include "fuzz_support.h"
#include "app/session_helpers.h"
#include "sim/simulated_analyzer.h"
#include "hardware_tests/result_recording.h"

using namespace marlix;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QJsonObject profile{{QStringLiteral("abus"), fuzz::textOf(data, size)},
                              {QStringLiteral("noise"), 0}};
    sim::SimulatedAnalyzer analyzer(
        sim::SimulatedAnalyzer::parseProfile(QJsonDocument(profile).toJson(), QStringLiteral("fuzz")));
    fuzz::NoWaitClock clock;
    WindowModel window;
    Session s(analyzer, clock, window);
    initVars(s);
    ConnectAnalyzer(s);
    s.ResultsLog.open(QStringLiteral("/dev/null"));

    // Failures only, then every node with its limits.
    for (const bool adc : {false, true}) {
        s.settings.AdcMode = adc;
        s.settings.ShowSpecs = adc;
        window.state().cells.fill(CellState::NotTested);
        RunSystemTest(s);
        const CellState cell = window.state().cells[0];
        if (cell != CellState::Pass && cell != CellState::Fail) std::abort();
    }
    return 0;
}
