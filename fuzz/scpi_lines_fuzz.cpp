// Both ends of the SCPI socket on any bytes: the line reader (in pieces of
// any size), the simulated analyzer reading each line against the table,
// and the client's reading of replies and error queue entries. Nothing may
// crash, a line never exceeds its bound, and a reply stays one line.

#include <QtGlobal>
#include <cstdlib>

#include "fuzz_support.h"
#include "instrument/scpi_pattern.h"
#include "instrument/scpi_table.h"
#include "instrument/scpi_text.h"
#include "sim/scpi_instrument.h"
#include "sim/simulated_analyzer.h"

using namespace marlix;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

const ScpiTable& table() {
    static const ScpiTable t = ScpiTable::builtIn();
    return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The first byte chooses the piece size, as reads from a socket vary.
    const std::size_t piece = 1 + data[0] % 64;
    constexpr qsizetype kLimit = 256;
    ScpiLineReader reader(kLimit);
    sim::SimulatedAnalyzer analyzer(sim::SimulatedAnalyzer::builtInProfile());
    sim::ScpiInstrument instrument(analyzer.sharedState(), table());
    for (std::size_t at = 1; at < size; at += piece) {
        const std::size_t n = std::min(piece, size - at);
        reader.append(QByteArray(reinterpret_cast<const char*>(data + at), static_cast<qsizetype>(n)));
        check(reader.pending() <= kLimit);
        while (const auto line = reader.takeLine()) {
            check(line->text.size() <= kLimit && !line->text.contains('\n'));
            if (line->tooLong) {
                instrument.tooLong();
                continue;
            }
            const QString text = QString::fromUtf8(line->text);
            // Point counts stay at the preset 201: a long trace times many
            // sweeps is slow, not wrong, and would only hide findings.
            if (!text.contains(QLatin1String("POIN"), Qt::CaseInsensitive)) {
                const auto reply = instrument.execute(text);
                check(!reply.text.contains(QLatin1Char('\n')));
            }
            // The client's side: replies split, quoted strings round-trip.
            for (const QString& field : SplitScpi(text, u';')) {
                if (const auto unquoted = UnquoteScpi(field))
                    check(UnquoteScpi(QuoteScpi(*unquoted)) == *unquoted);
            }
            // Whatever a command matches is among the keys a reader tries.
            const QStringList units = SplitScpi(text, u';');
            const QStringList tried =
                units.isEmpty() ? QStringList() : table().keysStartingLike(units.first());
            for (const QString& key : table().keysByLength())
                if (MatchScpiPattern(table().pattern(key), units, 0)) check(tried.contains(key));
        }
    }
    // An error queue entry's text is the quoted text, unquoted.
    const QString whole = fuzz::textOf(data + 1, size - 1);
    if (const auto entry = ParseScpiError(whole)) {
        const auto quoted = UnquoteScpi(QStringView(whole).mid(whole.indexOf(u',') + 1));
        if (quoted) check(entry->text == *quoted);
    }
    return 0;
}
