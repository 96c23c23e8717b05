/*
 * Tests WriteStatusFile, which takes a state word and writes the four-line CRLF status file
 * (status, result, date and time, serial date) and copies Status, Result and NumDate into the
 * "STARTUP" settings group. The StatusFile fixture builds on ReportTest, using its session s, its
 * clock and its file helpers, and adds readers and writers for the three settings. Only "Started",
 * "Pass" and "Fail", in any letter case, are accepted; any other word leaves the file and settings
 * as they were. The SerialDate test checks the day-number conversion behind the NUMDATE line.
 */
#include "app/status_file.h"

#include <QFileInfo>
#include <QSettings>

#include "report_session.h"

namespace marlix::testing {
namespace {

class StatusFile : public ReportTest {
  protected:
    // Defaulted == lets a whole settings record be compared at once.
    struct Record {
        QString status, result, numDate;
        bool operator==(const Record&) const = default;
    };
    // Opens a fresh QSettings on each call, so it reads what WriteStatusFile stored.
    static Record settings() {
        QSettings store(QStringLiteral("Marlix"), QStringLiteral("Marlix"));
        store.beginGroup(QStringLiteral("STARTUP"));
        return {store.value(QStringLiteral("Status")).toString(),
                store.value(QStringLiteral("Result")).toString(),
                store.value(QStringLiteral("NumDate")).toString()};
    }
    static void setSettings(const Record& r) {
        QSettings store(QStringLiteral("Marlix"), QStringLiteral("Marlix"));
        store.beginGroup(QStringLiteral("STARTUP"));
        store.setValue(QStringLiteral("Status"), r.status);
        store.setValue(QStringLiteral("Result"), r.result);
        store.setValue(QStringLiteral("NumDate"), r.numDate);
    }
    // The date lines are those of the starting clock: 12-04-2026 15:50:48, serial date
    // 46360.66028.
    static QByteArray fileFor(const QByteArray& status, const QByteArray& result) {
        return "[STATUS] " + status + "\r\n[RESULT] " + result +
               "\r\n[DATE] 12-04-2026  [TIME] 15:50:48\r\n[NUMDATE] 46360.66028\r\n";
    }
    const QString name = QStringLiteral("MarlixStatus.txt");
};

TEST_F(StatusFile, StateWordsInAnyLetterCase) {
    const struct {
        const char* state;
        const char* status;
        const char* result;
    } rows[] = {
        {"Started", "Started", "None"}, {"STARTED", "Started", "None"},
        {"sTaRtEd", "Started", "None"}, {"Pass", "Finished", "PASS"},
        {"pass", "Finished", "PASS"},   {"PASS", "Finished", "PASS"},
        {"fail", "Finished", "FAIL"},   {"FAIL", "Finished", "FAIL"},
    };
    for (const auto& row : rows) {
        // Cleared before each row so an earlier row's values cannot make this one pass.
        setSettings({});
        WriteStatusFile(s, QString::fromLatin1(row.state));
        EXPECT_EQ(read(name), fileFor(row.status, row.result)) << row.state;
        // NumDate is stored with the same leading space as in the file.
        EXPECT_EQ(settings(), (Record{QLatin1String(row.status), QLatin1String(row.result),
                                      QStringLiteral(" 46360.66028")}))
            << row.state;
    }
}

TEST_F(StatusFile, UnknownStateTouchesNothing) {
    WriteStatusFile(s, QStringLiteral("Started"));
    const QByteArray before = read(name);
    const Record earlier{QStringLiteral("old status"), QStringLiteral("old result"),
                         QStringLiteral("1")};
    setSettings(earlier);
    // Moving the clock 90 seconds on means any rewrite would change the date lines and be seen.
    advanceTo(s.now().addSecs(90));

    // Only whole words count: a leading space, "PASSED", or the status word "Finished" are all
    // rejected.
    for (const char* state : {"", "Running", "PASSED", " PASS", "Finished"}) {
        WriteStatusFile(s, QString::fromLatin1(state));
        EXPECT_EQ(read(name), before) << '"' << state << '"';
        EXPECT_EQ(settings(), earlier) << '"' << state << '"';
    }
}

TEST_F(StatusFile, AReaderOfTheOldFileStillSeesItWhole) {
    WriteStatusFile(s, QStringLiteral("Started"));
    // A reader that opened the file before the rewrite: had the file been
    // truncated in place, it would now find nothing.
    QFile reader(path(name));
    // Opened before the rewrite, so it holds the old file.
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));

    WriteStatusFile(s, QStringLiteral("FAIL"));
    EXPECT_EQ(reader.readAll(), fileFor("Started", "None"));
    EXPECT_EQ(read(name), fileFor("Finished", "FAIL"));
    // Nothing left behind beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
}

TEST_F(StatusFile, APassEndingAfterMidnightShowsTheNewDateInBothLines) {
    // Two seconds before midnight, so the pass ends on the next day.
    advanceTo(QDateTime(QDate(2026, 12, 4), QTime(23, 59, 58)));
    WriteStatusFile(s, QStringLiteral("Started"));
    advanceTo(QDateTime(QDate(2026, 12, 5), QTime(0, 0, 2)));
    // The date, time and serial date all come from the same moment: 2 s / 86400 ≈ 0.000023, which
    // rounds to 46361.00002.
    WriteStatusFile(s, QStringLiteral("PASS"));
    EXPECT_EQ(read(name),
              QByteArray("[STATUS] Finished\r\n[RESULT] PASS\r\n"
                         "[DATE] 12-05-2026  [TIME] 00:00:02\r\n[NUMDATE] 46361.00002\r\n"));
}

TEST(SerialDate, OleValueRoundedToFivePlaces) {
    // Each row gives a moment, its day number with the fraction of the day, and the text rounded
    // to five places with trailing zeros dropped.
    const struct {
        QDateTime when;
        double ole;
        const char* text;
    } rows[] = {
        {QDateTime(QDate(2026, 12, 4), QTime(15, 50, 48)), 46360 + 57048.0 / 86400, " 46360.66028"},
        // Whole seconds only, as the time line shows them.
        {QDateTime(QDate(2026, 12, 4), QTime(15, 50, 48, 999)), 46360 + 57048.999 / 86400,
         " 46360.66028"},
        {QDateTime(QDate(2026, 12, 4), QTime(0, 0)), 46360, " 46360"},
        {QDateTime(QDate(2026, 12, 4), QTime(12, 0)), 46360.5, " 46360.5"},
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0, " 0"},
        {QDateTime(QDate(1900, 1, 1), QTime(6, 0)), 2.25, " 2.25"},
        // Before the epoch the day counts back, the time of day forward.
        {QDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25, "-1.25"},
    };
    for (const auto& row : rows) {
        // Labels any failure with the moment in ISO form, milliseconds included.
        const std::string at = row.when.toString(Qt::ISODateWithMs).toStdString();
        EXPECT_DOUBLE_EQ(OleDate(row.when), row.ole) << at;
        EXPECT_EQ(SerialDateText(row.when), QLatin1String(row.text)) << at;
    }
}

}  // namespace
}  // namespace marlix::testing
