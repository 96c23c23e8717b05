// The profile loader: any bytes are a profile or refused with a ProfileError
// naming the key. A profile it accepts has to carry the program's start-up
// against it (whose analyzer errors are the profile's own faults).

#include <cstdlib>

#include "app/session.h"
#include "app/startup.h"
#include "fuzz_support.h"
#include "app/session_helpers.h"
#include "sim/simulated_analyzer.h"

using namespace marlix;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::shared_ptr<const sim::Profile> profile;
    try {
        profile = sim::SimulatedAnalyzer::parseProfile(
            QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)),
            QStringLiteral("fuzz.json"));
    } catch (const sim::ProfileError& e) {
        if (e.description().isEmpty()) std::abort();
        return 0;
    }
    if (!profile) std::abort();

    sim::SimulatedAnalyzer analyzer(profile);
    fuzz::NoWaitClock clock;
    WindowModel window;
    Session s(analyzer, clock, window);
    try {
        initVars(s);
        ConnectAnalyzer(s);
        ReadIdentity(s);
        s.info.NumPorts = s.analyzer.app->GetNumberOfPorts();
        s.analyzer.parser->Execute(QStringLiteral("DIAG:abus? 1"));
        s.analyzer.parser->Execute(QStringLiteral("diag:hwerr?"));
    } catch (const AnalyzerError&) {
    }
    return 0;
}
