#pragma once

// What the simulated analyzer answers when a setting of the SCPI table is
// asked for with its own header and '?': the current value, in the form an
// instrument answers ("SENS1:SWE:POIN?" -> 201, "SENS1:FREQ:STAR?" ->
// +3.00000000000E+005, "SENS1:SWE:TYPE?" -> LIN).

#include <QMap>
#include <QString>
#include <optional>

#include "instrument/scpi_table.h"
#include "sim/simulated_analyzer.h"

namespace marlix::sim {

// Whether `key` is a setting whose value SettingValues gives.
bool IsSetting(const QString& key);

// The current value of each argument of the setting `key`, as the program
// would give it ("201", "1", "3e+08"), by argument name; `suffixes` are the
// values of the header's placeholders (a port). Nothing for an operation that
// is no setting. Throws AnalyzerError for a port that does not exist.
std::optional<QMap<QString, QString>> SettingValues(const QString& key,
                                                   const SimulatedAnalyzer::State& s,
                                                   const QMap<QString, QString>& suffixes);

// The largest (`most`) or smallest value the setting `key` takes, as
// SettingValues gives values; nothing for a setting without such limits.
std::optional<QMap<QString, QString>> SettingLimits(const QString& key,
                                                   const SimulatedAnalyzer::State& s, bool most);

// The reply form of the arguments of `unit` (a unit of `op`'s pattern) taken
// from `values`: words of a value map in short form, real numbers in the
// instrument's form, strings quoted, joined by ','.
QString SettingReply(const ScpiOperation& op, const ScpiUnitPattern& unit,
                     const QMap<QString, QString>& values);

}  // namespace marlix::sim
