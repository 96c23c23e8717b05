/*
 * Tests the loop summary writer. A fixture fills the session's per-loop verdicts and loop count,
 * and sets the run outcome's own verdict through the outcome's begin, start and end calls. It then
 * calls WriteLoopSummary and reads back MarlixLoopSummary.txt. The checks cover byte-exact output
 * with CRLF line ends, a final line that follows the outcome's flag rather than the failed rows,
 * failures counted whatever their letter case, and a total taken from LoopNumber rather than from
 * the recorded rows.
 */
#include "app/loop_summary.h"

#include "report_session.h"

namespace marlix::testing {
namespace {

class LoopSummary : public ReportTest {
  protected:
    void record(const QStringList& verdicts) {
        // The list starts with one empty entry, so the verdict for loop n sits at index n,
        // matching the "Loop #" column.
        s.LoopResult = {{}};  // row 0 is not used
        for (int i = 0; i < verdicts.size(); ++i) {
            // File names count up from 350, so the first row is "Marlix_Dec 4__350 PM.txt", as the
            // expected text has it.
            s.LoopResult.append(
                {verdicts[i], QStringLiteral("Marlix_Dec 4__%1 PM.txt").arg(350 + i)});
        }
        // The count matches the recorded rows here; the last test overrides it to leave loops
        // without a row.
        s.LoopNumber = qint16(verdicts.size());
    }
    // The loop's own verdict, as a loop run reaches it.
    void loopVerdict(bool failed) {
        // A fresh outcome goes through one begun run and one pass ended with `failed`, which is
        // the flag the summary's last line reads.
        s.outcome = RunOutcome();
        s.outcome.runBegins(true);
        s.outcome.passStarts();
        s.outcome.passEnds(failed, true);
    }
    QList<QByteArray> lines() const {
        // Splitting on '\n' keeps each line's trailing '\r' and yields one empty element after the
        // final newline, which is dropped.
        QList<QByteArray> out = read(QStringLiteral("MarlixLoopSummary.txt")).split('\n');
        if (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
        return out;
    }
};

TEST_F(LoopSummary, ThreeLoopsSecondFailingByteForByte) {
    record({QStringLiteral("Pass"), QStringLiteral("FAIL"), QStringLiteral("FAIL")});
    loopVerdict(true);
    WriteLoopSummary(s);
    EXPECT_EQ(read(QStringLiteral("MarlixLoopSummary.txt")),
              QByteArray("! Operator's Check Results - Model, TV-6204\r\n"
                         "! Serial, SG12345678\r\n"
                         "! Firmware, A.12.70.05\r\n"
                         "! Options, 010 103 TDR\r\n"
                         "! Loops Completed at, 12/4/26 3:50:48 PM\r\n"
                         "! Marlix Version, A.06.40\r\n"
                         "! Loop #, Result (Pass or FAIL), Filename\r\n"
                         "! ---------,----------,----------\r\n"
                         "1, Pass, Marlix_Dec 4__350 PM.txt\r\n"
                         "2, FAIL, Marlix_Dec 4__351 PM.txt\r\n"
                         "3, FAIL, Marlix_Dec 4__352 PM.txt\r\n"
                         "MARLIX LOOP RESULT, FAIL,  2 FAILED of 3\r\n"));
}

TEST_F(LoopSummary, VerdictLineFollowsTheFlagAndCountsFailuresInAnyCase) {
    const struct {
        QStringList verdicts;
        bool anyLoopFailed;
        const char* last;
    } rows[] = {
        {{"Pass", "Pass", "Pass"}, false, "MARLIX LOOP RESULT, PASS, Total Loops =  3\r"},
        {{"Pass", "Pass", "Pass", "Pass", "Pass", "Pass", "Pass", "Pass", "fail", "Fail"},
         true,
         "MARLIX LOOP RESULT, FAIL,  2 FAILED of 10\r"},
        // The choice follows the loop's verdict, not the count.
        {{"FAIL"}, false, "MARLIX LOOP RESULT, PASS, Total Loops =  1\r"},
        {{"Pass"}, true, "MARLIX LOOP RESULT, FAIL,  0 FAILED of 1\r"},
    };
    for (const auto& row : rows) {
        record(row.verdicts);
        loopVerdict(row.anyLoopFailed);
        WriteLoopSummary(s);
        const QList<QByteArray> got = lines();
        // Eight header lines, one line per verdict, and the result line.
        EXPECT_EQ(got.size(), 8 + row.verdicts.size() + 1) << row.last;
        EXPECT_EQ(got.value(got.size() - 1), QByteArray(row.last));
    }
}

TEST_F(LoopSummary, LoopsWithoutARecordedRowAreLeftOut) {
    record({QStringLiteral("Pass"), QStringLiteral("FAIL")});
    s.LoopNumber = 5;
    loopVerdict(true);
    WriteLoopSummary(s);
    QList<QByteArray> got = lines();
    // Only rows 1 and 2 exist, so 8 + 2 + 1 lines are written, while the total of 5 still comes
    // from LoopNumber.
    ASSERT_EQ(got.size(), 11);
    EXPECT_EQ(got[9], QByteArray("2, FAIL, Marlix_Dec 4__351 PM.txt\r"));
    EXPECT_EQ(got[10], QByteArray("MARLIX LOOP RESULT, FAIL,  1 FAILED of 5\r"));

    s.LoopResult.clear();
    loopVerdict(false);
    WriteLoopSummary(s);
    got = lines();
    // With no rows recorded, only the eight header lines and the result line remain.
    ASSERT_EQ(got.size(), 9);
    EXPECT_EQ(got[8], QByteArray("MARLIX LOOP RESULT, PASS, Total Loops =  5\r"));
}

}  // namespace
}  // namespace marlix::testing
