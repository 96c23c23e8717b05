#pragma once

// The program's history commands, run instead of the check:
// Each reads every history on this computer, or with /ResourceName the
// one of that analyzer (see history_locations.h).
//   --sync-history                       send unsent passes to the fleet
//   --export-history [--serial S]        JSON Lines on standard output
//   --trend [--serial S] [--since DATE] [--out F] [--top N]
//                                        the trend ranking as a table, or
//                                        its plots as a PNG or SVG picture
//   --trend --fleet [--since DATE] [--out F] [--top N]
//                                        every instrument of the fleet
//                                        database ranked, the top ones drawn

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <cstdio>
#include <functional>
#include <optional>

#include "reports/trend.h"

namespace marlix {

class AnalyzerFactory;

struct HistoryCommand {
    enum class Kind { Sync, Export, Trend } kind = Kind::Trend;
    QString serial;
    QString resource;  // /ResourceName: only that analyzer's histories
    QString out;
    int top = 12;  // plots in a picture; 0: all
    QDateTime since;  // invalid: the last kTrendDays days
    bool fleet = false;  // the trend of the fleet database, not this computer's
};

// How far back a trend looks unless --since says otherwise.
inline constexpr int kTrendDays = 90;

// What a trend window or the console shows: the ranked series of one
// instrument's recent passes.
struct TrendReport {
    QList<TrendSeries> trends;
    int passes = 0;
    QString instrument;  // "<model> <serial>"
    QString error;
};

// Takes the history switches out of `args`; nullopt when there are none.
// Throws Failure for a switch without its value or two commands at once.
std::optional<HistoryCommand> TakeHistoryCommand(QStringList& args);

// Writes the plots of `trends` as a picture; false and *error on failure.
using TrendPictureWriter = std::function<bool(const QList<TrendSeries>& trends,
                                              const QString& title, const QString& path,
                                              QString* error)>;

// Returns the exit status.
int RunHistoryCommand(const HistoryCommand& command, AnalyzerFactory& factory,
                      const TrendPictureWriter& writePicture, FILE* out, FILE* err);

// The trends of one instrument from its history file, over the last
// kTrendDays days; no series when none.
TrendReport LoadTrends(const QString& historyFile, const QString& serial);

// LoadTrends on a thread of its own, so the run goes on meanwhile; `done`
// is called on `context`'s thread, unless `context` is gone by then.
void LoadTrendsInBackground(QObject* context, const QString& historyFile, const QString& serial,
                            std::function<void(const TrendReport&)> done);

// The picture names a trend picture may have: .png or .svg.
bool TrendPictureNameOk(const QString& path);

}  // namespace marlix
