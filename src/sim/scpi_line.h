#pragma once

// One line being carried out by ScpiInstrument: its units, its answers so
// far and what it has cost. Shared by the files that make up ScpiInstrument.

#include <QStringList>

#include "sim/scpi_instrument.h"
#include "sim/scpi_units.h"
#include "sim/sim_state.h"

namespace marlix::sim {

struct ScpiInstrument::Line {
    QStringList units;
    QStringList headers;
    QStringList answers;
    qint64 points = 0;      // swept so far
    qint64 replyBytes = 0;  // answered so far
    bool any = false;
    SimulatedAnalyzer::State* s = nullptr;

    // False, with -225 queued, when the line's replies would grow beyond
    // their bound.
    bool roomFor(qint64 bytes) {
        if (replyBytes + bytes <= kMaxReplyPerLine) return true;
        QueueError(*s, QStringLiteral("-225,\"Out of memory;replies of one line above %1 bytes\"")
                           .arg(kMaxReplyPerLine));
        return false;
    }
    void answer(const QString& text) {
        if (!roomFor(text.size() + 1)) return;
        answers << OneLine(text);
        replyBytes += text.size() + 1;
        any = true;
    }
    // "*OPC?" or "*WAI" after unit i: the client waits for what unit i starts.
    bool waitsAfter(qsizetype i) const {
        for (qsizetype j = i + 1; j < headers.size(); ++j)
            if (headers[j] == u"*OPC?" || headers[j] == u"*WAI") return true;
        return false;
    }
};

// The error of a unit that would take the line beyond its points.
inline QString TooMuchWork() {
    return QStringLiteral("-221,\"Settings conflict;more than %1 points swept for one line\"")
        .arg(ScpiInstrument::kMaxPointsPerLine);
}

}  // namespace marlix::sim
