#pragma once

// Program message units as an instrument reads them, for the simulated
// analyzer's SCPI server.

#include <QMap>
#include <QString>
#include <QStringList>

#include "instrument/scpi_pattern.h"

namespace marlix::sim {

// The units of one line with SCPI's header path applied: a header after ';'
// that does not begin with ':' continues in the subsystem of the unit before
// it (its header without the last node), so "SENS1:SWE:GRO:COUN 2;MODE GRO"
// is "SENS1:SWE:GRO:COUN 2" and "SENS1:SWE:MODE GRO". A leading ':' starts
// from the root; common commands ("*OPC?") neither use nor change the path.
// Headers come back without a leading ':'.
struct ResolvedUnits {
    QStringList units;
    // For a unit that continued a path: the same header in each subsystem
    // above, up to the root ("SENS1:SWE:GRO:COUN 2;MODE GRO" ->
    // "SENS1:SWE:MODE GRO", "SENS1:MODE GRO", "MODE GRO"), as scripts often
    // write them; empty otherwise.
    QList<QStringList> higher;
};
ResolvedUnits ResolveScpiUnits(const QStringList& units);

// One name for a header however it was sent ("CALC1:MEAS1:FUNC:TYPE",
// "calculate:measure:function:type"): the long forms, and each numeric
// suffix other than 1, placeholders taken from `values`.
QString UnitSignature(const ScpiUnitPattern& unit, const QMap<QString, QString>& values);

// `unit` as a pattern of its own, and the same header asked as a query
// without arguments ("SENSe1:SWEep:POINts?").
ScpiPattern OneUnit(const ScpiUnitPattern& unit);
ScpiPattern QueryOf(const ScpiUnitPattern& unit);

// A reply is one line: a line feed inside it would end it early.
QString OneLine(QString text);

// The header of a unit, upper case ("FORM:DATA?").
QString UnitHeader(const QString& unit);
// Its arguments, as sent.
QString UnitArguments(const QString& unit);

}  // namespace marlix::sim
