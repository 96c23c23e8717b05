/*
 * Prepares a line's program message units for the simulated analyzer's server. ResolveScpiUnits
 * resolves each header against the SCPI path left by the unit before it. UnitSignature names a
 * header the same way however it was spelled. The remaining helpers split a unit into header and
 * arguments, build one-unit patterns and keep a reply on one line. ResolveScpiUnits carries the
 * path from unit to unit, so units must come in the order they were sent.
 */
#include "sim/scpi_units.h"

namespace marlix::sim {

namespace {

// Returns the index of the first whitespace, or the size when there is none; the header is
// everything before it.
qsizetype headerEnd(const QString& unit) {
    qsizetype blank = 0;
    while (blank < unit.size() && !unit[blank].isSpace()) ++blank;
    return blank;
}

}  // namespace

ResolvedUnits ResolveScpiUnits(const QStringList& units) {
    ResolvedUnits r;
    QString path;
    for (const QString& unit : units) {
        const qsizetype end = headerEnd(unit);
        // Empty units and common commands are passed through and leave the path as it was.
        if (unit.isEmpty() || unit.startsWith(u'*')) {
            r.units << unit;
            r.higher << QStringList();
            continue;
        }
        const bool relative = !unit.startsWith(u':') && !path.isEmpty();
        const QString full = unit.startsWith(u':') ? unit.mid(1, end - 1) : path + unit.left(end);
        r.units << full + unit.mid(end);
        QStringList higher;
        // For path "SENS1:SWE:GRO:" and unit "MODE GRO", the loop steps to each earlier ':' and
        // yields "SENS1:SWE:MODE GRO", then "SENS1:MODE GRO", then "MODE GRO".
        for (qsizetype up = path.size() - 1; relative && up >= 0;) {
            up = up == 0 ? -1 : path.lastIndexOf(u':', up - 1);
            higher << path.left(up + 1) + unit;
        }
        r.higher << higher;
        // The next unit's path is this header without its last node.
        const qsizetype colon = full.lastIndexOf(u':');
        path = colon < 0 ? QString() : full.left(colon + 1);
    }
    return r;
}

QString UnitSignature(const ScpiUnitPattern& unit, const QMap<QString, QString>& values) {
    QStringList nodes;
    for (const ScpiNodePattern& n : unit.nodes) {
        QString suffix = n.suffixName.isEmpty() ? QString::number(n.suffix)
                                                : values.value(n.suffixName, QStringLiteral("1"));
        // Suffixes 0 and 1 are dropped, so SENS and SENS1 give the same signature.
        if (suffix == u"0" || suffix == u"1") suffix.clear();
        nodes << n.longForm + suffix;
    }
    return nodes.join(u':');
}

ScpiPattern OneUnit(const ScpiUnitPattern& unit) {
    ScpiPattern p;
    p.units << unit;
    return p;
}

ScpiPattern QueryOf(const ScpiUnitPattern& unit) {
    ScpiPattern p = OneUnit(unit);
    p.units[0].query = true;
    p.units[0].args.clear();
    return p;
}

// Line ends at the end are removed first so they do not become trailing spaces.
QString OneLine(QString text) {
    while (text.endsWith(u'\n') || text.endsWith(u'\r')) text.chop(1);
    text.replace(u'\r', u' ').replace(u'\n', u' ');
    return text;
}

QString UnitHeader(const QString& unit) { return unit.left(headerEnd(unit)).toUpper(); }

QString UnitArguments(const QString& unit) { return unit.mid(headerEnd(unit)).trimmed(); }

}  // namespace marlix::sim
