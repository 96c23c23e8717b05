#pragma once

// Reading a history pass by pass: a reader holds one batch of pass rows
// and the measurements of one pass at a time, whatever the history's size.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "reports/history_record.h"

class QSqlQuery;

namespace marlix {

class HistoryStore;

struct PassFilter {
    QString serial;   // empty: every instrument
    QString model;    // empty: every model
    QDateTime since;  // invalid: from the first pass
};

// The passes of one store that match, in start order, each with its
// measurements in the order recorded. The store must outlive the cursor.
class PassCursor {
public:
    PassCursor(HistoryStore& store, const PassFilter& filter);
    ~PassCursor();
    PassCursor(const PassCursor&) = delete;
    PassCursor& operator=(const PassCursor&) = delete;

    // The next pass; false at the end or on an error (error() says which).
    bool next(PassRecord* pass);
    QString error() const { return error_; }

private:
    bool fetchBatch();
    bool fetchMeasurements();

    HistoryStore& store_;
    PassFilter filter_;
    QList<PassRecord> batch_;
    PassRecord last_;  // the key of the batch's last pass, where the next one begins
    qsizetype at_ = 0;
    bool exhausted_ = false;
    QString error_;
};

// The serial of the pass that started last in these files (empty when
// there is none).
QString LatestSerial(const QStringList& files, QString* error);

// Visits the passes of every file in start order, merged across files, one
// pass in memory per file. A file that cannot be read is named in *error and
// skipped. `visit` returns false to stop.
void ForEachPass(const QStringList& files, const PassFilter& filter,
                 const std::function<bool(const PassRecord&)>& visit, QString* error);

}  // namespace marlix
