// The history row: a whole automatic pass at time scale 0 (which records
// its history as it goes), and the recording of that same pass replayed on
// its own into a history file (open, pass row, each measurement committed,
// verdict, archive name). The second over the first less the second is what
// recording adds to a pass.

#include "history_bench.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/program.h"
#include "app/real_clock.h"
#include "app/session.h"
#include "app/window_model.h"
#include "app/history.h"
#include "reports/history_store.h"
#include "sim/simulated_analyzer.h"

namespace marlix::bench {

namespace {

constexpr int kRuns = 15;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One pass in `folder`; leaves its recorded pass in *recorded.
double timedPass(const QString& folder, PassRecord* recorded) {
    const QJsonObject profile{{"directoryPath", folder}};
    sim::SimulatedAnalyzer analyzer(sim::SimulatedAnalyzer::parseProfile(
        QJsonDocument(profile).toJson(), QStringLiteral("benchmark profile")));
    RealClock clock(0);
    WindowModel model;
    model.endInput();
    QString results;
    double seconds = 0;
    {
        Session session(analyzer, clock, model);
        QElapsedTimer wall;
        wall.start();
        RunProgram(session, QStringLiteral("/AUTO"));
        seconds = wall.nsecsElapsed() / 1e9;
        results = session.ResultsPath;
    }
    QString error;
    const auto store = HistoryStore::openLocal(results + QLatin1String(kHistoryFileName), &error);
    if (store) *recorded = store->pass(store->passes().value(0).id);
    return seconds;
}

struct Recording {
    double seconds = -1;      // the whole of it
    double opening = 0;       // opening the file and writing the pass row
    double perMeasurement = 0;
};

// Opening `file` and recording `pass` in it as a pass does.
Recording timedRecording(const QString& file, const PassRecord& pass) {
    Recording r;
    QElapsedTimer wall;
    wall.start();
    QString error;
    const auto store = HistoryStore::openLocal(file, &error);
    if (!store) return r;
    PassRecord row = pass;
    row.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    row.verdict.clear();
    store->putPass(row, false);
    r.opening = wall.nsecsElapsed() / 1e9;
    for (qsizetype i = 0; i < pass.measurements.size(); ++i)
        store->putMeasurement(row.id, int(i + 1), pass.measurements[i]);
    r.perMeasurement = (wall.nsecsElapsed() / 1e9 - r.opening) / std::max<qsizetype>(1, pass.measurements.size());
    store->finishPass(row.id, pass.verdict, pass.ended);
    store->setArchive(row.id, pass.archive);
    r.seconds = wall.nsecsElapsed() / 1e9;
    return r;
}

double timedCreation() {
    QTemporaryDir dir;
    QElapsedTimer wall;
    wall.start();
    QString error;
    const auto store = HistoryStore::openLocal(dir.path() + QLatin1String("/h.db"), &error);
    return store ? wall.nsecsElapsed() / 1e9 : -1;
}

}  // namespace

bool RunHistoryRow() {
    // An instrument's history exists from its first pass on: the passes
    // timed here find it, as every later pass does.
    QTemporaryDir dir;
    PassRecord recorded;
    timedPass(dir.path(), &recorded);
    std::vector<double> passes, recordings, openings, perMeasurement, creations;
    for (int i = 0; i < kRuns; ++i) passes.push_back(timedPass(dir.path(), &recorded));
    if (recorded.measurements.isEmpty()) {
        std::printf("history: the pass recorded nothing\n");
        return false;
    }
    QTemporaryDir scratch;
    const QString file = scratch.path() + QLatin1String("/h.db");
    timedRecording(file, recorded);
    for (int i = 0; i < kRuns; ++i) {
        const Recording r = timedRecording(file, recorded);
        recordings.push_back(r.seconds);
        openings.push_back(r.opening);
        perMeasurement.push_back(r.perMeasurement);
        creations.push_back(timedCreation());
    }
    const double pass = median(passes), recording = median(recordings);
    const double share = recording / (pass - recording);
    std::printf("history: automatic pass at time scale 0, built-in profile, median of %d\n", kRuns);
    std::printf("  measurements recorded        %8lld\n", static_cast<long long>(recorded.measurements.size()));
    std::printf("  whole pass, recording on     %8.4f s\n", pass);
    std::printf("  its recording alone          %8.4f s   (open, pass row, each measurement committed)\n", recording);
    std::printf("    of which opening, pass row %8.4f s   (the file's write-ahead log made anew and synced)\n",
                median(openings));
    std::printf("    each measurement committed %8.1f us\n", median(perMeasurement) * 1e6);
    std::printf("  recording / rest of the pass %8.4f   (target <= 0.10)\n", share);
    std::printf("  creating a new history file  %8.4f s   (an instrument's first pass only)\n",
                median(creations));
    return share <= 0.10;
}

}  // namespace marlix::bench
