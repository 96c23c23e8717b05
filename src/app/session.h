#pragma once

// The state of one program run, passed explicitly to every procedure.

#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "instrument/event_clock.h"
#include "app/run_outcome.h"
#include "app/test_table.h"
#include "app/window_model.h"
#include "instrument/analyzer_interface.h"
#include "app/history.h"
#include "reports/line_file.h"

namespace marlix {

struct SessionSettings {
    bool AutoRun = false;
    bool AutoStay = false;
    bool ShowSpecs = false;
    bool NoKeys = false;
    bool HideApp = false;
    bool LogSwitch = false;
    bool AdcMode = false;
    bool WideLimits = false;
    bool ExitWhenDone = false;
    bool Looping = false;
    qint16 LoopCount = 0;
    bool LoopWait = false;
    qint16 LoopInterval = 0;
    bool UseResourceName = false;
    QString ResourceName;
    QString InstrumentName;
    bool AllPortsAtOnce = false;
    bool Quick = false;  // "/QUICK": leave out the waits of kScreenPacing
};

struct InstrumentInfo {
    QString Model, Serial, FirmwareRev, Options;
    double MaxFrequency = 0;
    qint16 NumPorts = 0;
    double SourcePower = 0;
    bool SkipSweepStability = false;
    bool SweepStabilityEnabled = false;
};

struct AnalyzerObjects {
    std::shared_ptr<Configurator> configurator;
    std::shared_ptr<AnalyzerApplication> app;
    std::shared_ptr<ScpiParser> parser;
    std::shared_ptr<Channel> activeChannel;
    std::shared_ptr<Measurement> activeMeasurement;
    std::shared_ptr<PowerLimits> powerLimits;
};

// Thrown from our own frames to end the program; the top level catches it.
// The exit status is not carried here: it follows from the run's outcome,
// which the thrower marks first.
struct ProgramEnd {
    explicit ProgramEnd(bool unload = true) : unload(unload) {}
    bool unload;  // false: ends at once, without the exit record
};

class Session {
public:
    Session(AnalyzerFactory& factory, EventClock& clock, WindowModel& window)
        : factory(factory), clock(clock), window(window) {}
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    AnalyzerFactory& factory;
    EventClock& clock;
    WindowModel& window;

    SessionSettings settings;
    InstrumentInfo info;
    AnalyzerObjects analyzer;

    std::array<QString, kTestCount> TestName;
    float TestLimit[8][4] = {};
    std::array<QString, 32> ReceiverName;
    std::array<QString, 32> ReferenceName;
    const QString RevisionText = QString::fromLatin1(kRevisionText);
    QString ResultsPath;  // ends in the native separator
    QString UniqueLogName;

    // Run state.
    bool AnyFail = false;
    qint16 CurrentPort = 0;
    qint16 PortPair = 0;
    qint16 CurrentTest = 0;
    qint16 LoopNumber = 0;
    QList<std::array<QString, 2>> LoopResult;  // rows 0..LoopCount, row 0 unused
    bool ContinuePressed = false;

    LineFile ResultsLog;
    LineFile ResultsCsv;
    HistoryRecorder history;

    // How the run stands and ends: the exit status and the exit record's
    // verdict follow from it. The loop's own verdict (AnyLoopFailed) is in it.
    RunOutcome outcome;

    // Where the program stands, for held commands.
    bool inBegin = false;      // inside cmdBegin_Click
    bool waitingIdle = false;  // waiting for the operator with nothing running
    BoxAnswer boxAnswer = BoxAnswer::None;

    // Waits `ms` program milliseconds (ms < 0: without limit) or until `until`
    // holds, carrying out the operator's actions meanwhile. Throws ProgramEnd
    // when the operator ends the program.
    void waitFor(qint64 ms, const std::function<bool()>& until = {});

    // Date and time for files and titles.
    QDateTime now() const { return clock.currentDateTime(); }
};

}  // namespace marlix
