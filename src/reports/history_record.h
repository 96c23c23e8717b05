#pragma once

// One pass and its measurements as the history keeps them: plain values,
// shared by the recorder, the local and fleet stores, trends and export.

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace marlix {

// What one reported line measured: the value as compared with its limits,
// and the description the CSV line gives it. No value when nothing could be
// read; no limit on a side that is not checked.
struct Measured {
    Measured() = default;
    Measured(QString description, std::optional<double> value = {}, QString unit = {},
             std::optional<double> lower = {}, std::optional<double> upper = {})
        : description(std::move(description)), value(value), unit(std::move(unit)), lower(lower),
          upper(upper) {}

    QString description;
    std::optional<double> value;
    QString unit;
    std::optional<double> lower;
    std::optional<double> upper;
};

struct MeasurementRecord {
    int testIndex = 0;
    QString testName;
    int port = 0;  // 0: the test belongs to no port
    Measured measured;
    bool passed = false;
    QDateTime recorded;
    int sequence = 0;  // its number in the pass as stored (read back only)
    QString failure;   // read back: the log's text for a failing line without a value
};

struct PassRecord {
    QString id;
    QString model, serial, firmware, options, programVersion, host;
    QDateTime started, ended;  // ended invalid: the pass never reached its verdict
    int loopNumber = 0;
    QString archive;
    QString verdict;  // "PASS", "FAIL", or empty while incomplete
    QList<MeasurementRecord> measurements;  // filled when read back
    // Read back for a pass without a verdict: "error" or "stopped" and why,
    // when the program said so before it ended.
    QString outcome, reason;
};

}  // namespace marlix
