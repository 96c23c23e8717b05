/*
 * Writes the loop-mode summary file. It starts with "! " header lines about the instrument and
 * program, then lists one line per recorded loop from LoopResult. An overall verdict line comes
 * last.
 */
#include "app/loop_summary.h"

#include <algorithm>

#include "app/session.h"
#include "instrument/number_text.h"
#include "reports/line_file.h"
#include "app/results_files.h"

namespace marlix {

void WriteLoopSummary(Session& s) {
    LineFile file;
    file.open(s.ResultsPath + QStringLiteral("MarlixLoopSummary.txt"));

    // "! " lines are comments, so the file reads as comma-separated values.
    const InstrumentInfo& info = s.info;
    file.writeLine(QStringLiteral("! Operator's Check Results - Model, ") + info.Model);
    file.writeLine(QStringLiteral("! Serial, ") + info.Serial);
    file.writeLine(QStringLiteral("! Firmware, ") + info.FirmwareRev);
    file.writeLine(QStringLiteral("! Options, ") +
                   QString(info.Options).replace(QLatin1Char(','), QLatin1Char(' ')));
    file.writeLine(QStringLiteral("! Loops Completed at, ") + GeneralDateTime(s.now()));
    file.writeLine(QStringLiteral("! Marlix Version, ") + ProgramVersion(s.RevisionText));
    file.writeLine(QStringLiteral("! Loop #, Result (Pass or FAIL), Filename"));
    file.writeLine(QStringLiteral("! ---------,----------,----------"));

    int failed = 0;
    // Row 0 of LoopResult is unused and loops count from 1, so with LoopNumber 10 and only 6 rows,
    // loops 1 to 5 are listed.
    const qsizetype recorded = std::min<qsizetype>(s.LoopNumber, s.LoopResult.size() - 1);
    for (qsizetype loop = 1; loop <= recorded; ++loop) {
        const auto& row = s.LoopResult.at(loop);
        file.writeLine(QString::number(loop) + QStringLiteral(", ") + row[0] +
                       QStringLiteral(", ") + row[1]);
        // Counts failed rows case-insensitively for the failure line below.
        if (row[0].compare(QLatin1String("FAIL"), Qt::CaseInsensitive) == 0) ++failed;
    }

    // The verdict comes from the loop outcome, not from the rows counted above.
    if (s.outcome.anyLoopFailed()) {
        file.writeLine(QStringLiteral("MARLIX LOOP RESULT, FAIL, ") + SignedBlankNumber(failed) +
                       QStringLiteral(" FAILED of") + SignedBlankNumber(int(s.LoopNumber)));
    } else {
        file.writeLine(QStringLiteral("MARLIX LOOP RESULT, PASS, Total Loops = ") +
                       SignedBlankNumber(int(s.LoopNumber)));
    }
    file.close();
}

}  // namespace marlix
