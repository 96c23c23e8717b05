/*
 * Tests the writers of the results folder on a ReportTest session, whose virtual clock stands at 4
 * Dec 2026 15:50:48 in US English. OpenResultFiles and CloseResultFiles bracket a pass: opening
 * writes fixed headers to MarlixLog.txt and MarlixLog.csv, and closing appends a PASS or FAIL
 * footer taken from AnyFail. ArchiveLog then copies the log to a dated name without overwriting an
 * existing file. The tests also check archive naming, the program version string and the date
 * format, and that each writer names the failing path and the system's reason in a FileError.
 */
#include "app/results_files.h"

#include <QDir>
#include <QFileInfo>

#include "instrument/errors.h"
#include "report_session.h"
#include "app/loop_summary.h"
#include "app/status_file.h"

namespace marlix::testing {
namespace {

using ResultFiles = ReportTest;

// The text header keeps the options as given, with commas, and ends with 51 '=' characters.
const QByteArray kLogHeader =
    "          Operator's Check Results\r\n"
    "Model: TV-6204   Serial: SG12345678   FW: A.12.70.05\r\n"
    "Options: 010,103,TDR\r\n"
    "Performed on: 12/4/26 3:50:48 PM\r\n"
    "Marlix Version: A.06.40\r\n" +
    QByteArray(51, '=') + "\r\n";

// In the CSV header the commas in the options become spaces, since a comma separates the columns
// there.
const QByteArray kCsvHeader =
    "Operator's Check Results - Model, TV-6204\r\n"
    "Serial, SG12345678\r\n"
    "Firmware, A.12.70.05\r\n"
    "Options, 010 103 TDR\r\n"
    "Performed, 12/4/26 3:50:48 PM\r\n"
    "Marlix Version, A.06.40\r\n"
    "---------,----------\r\n";

TEST_F(ResultFiles, HeadersAndFootersByteForByte) {
    // One session is reused for both verdicts; each open replaces the files from before.
    for (const bool failed : {false, true}) {
        SCOPED_TRACE(failed ? "failed pass" : "passed pass");
        OpenResultFiles(s);
        s.ResultsLog.writeLine(QStringLiteral("       Mean level = -.01"));
        s.ResultsCsv.writeLine(QStringLiteral("Rcvr Cal R1 Mean level, -.01"));
        s.AnyFail = failed;
        CloseResultFiles(s);

        const QByteArray verdict = failed ? "FAIL" : "PASS";
        // The footer is an empty line, 22 '=' characters and the bracketed verdict.
        EXPECT_EQ(read("MarlixLog.txt"), kLogHeader + "       Mean level = -.01\r\n" + "\r\n" +
                                             QByteArray(22, '=') + "\r\n" + "[MARLIX RESULT] " +
                                             verdict + "\r\n");
        EXPECT_EQ(read("MarlixLog.csv"), kCsvHeader + "Rcvr Cal R1 Mean level, -.01\r\n" +
                                             "MARLIX RESULT, " + verdict + "\r\n");
        EXPECT_FALSE(s.ResultsLog.isOpen());
        EXPECT_FALSE(s.ResultsCsv.isOpen());
    }
    // Without the unique-name option, no unique log name is set.
    EXPECT_TRUE(s.UniqueLogName.isEmpty());
}

TEST_F(ResultFiles, NextPassReplacesTheFixedNameFiles) {
    OpenResultFiles(s);
    // Fifty lines make the first pass's files longer than the second's, so any bytes left from the
    // first pass would show if the files were not truncated.
    for (int i = 0; i < 50; ++i) {
        s.ResultsLog.writeLine(QStringLiteral("       a long line of the first pass"));
        s.ResultsCsv.writeLine(QStringLiteral("first pass, 1"));
    }
    CloseResultFiles(s);

    OpenResultFiles(s);
    CloseResultFiles(s);
    EXPECT_EQ(read("MarlixLog.txt"),
              kLogHeader + "\r\n" + QByteArray(22, '=') + "\r\n[MARLIX RESULT] PASS\r\n");
    EXPECT_EQ(read("MarlixLog.csv"), kCsvHeader + "MARLIX RESULT, PASS\r\n");
}

TEST_F(ResultFiles, UniqueNameIsPerMinuteCreatesTheFolderAndIsWhatGetsArchived) {
    // This folder does not exist yet, and its name contains a space; opening the files must create
    // it.
    s.ResultsPath = dir.path() + QStringLiteral("/Results 2/");
    window.state().uniqueName = true;
    advanceTo(QDateTime(QDate(2027, 3, 3), QTime(9, 5, 30)));

    OpenResultFiles(s);
    s.ResultsLog.writeLine(QStringLiteral("       only in the unique log"));
    CloseResultFiles(s);

    // The name is built from year, month, day, hour and minute: 2027-03-03 09:05 gives
    // 202703030905.
    EXPECT_EQ(s.UniqueLogName, QStringLiteral("MarlixLog_202703030905.txt"));
    const QByteArray log = read(s.UniqueLogName);
    EXPECT_TRUE(log.contains("only in the unique log"));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("MarlixLog.txt"))));
    // Only the text log takes the unique name; the CSV keeps its fixed name.
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("MarlixLog.csv"))));

    const QString archive = ArchiveLog(s);
    // The archive copies the unique log, and 09:05 becomes "905 AM".
    EXPECT_EQ(archive, QStringLiteral("Marlix_Mar 3__905 AM.txt"));
    EXPECT_EQ(read(archive), log);
}

TEST_F(ResultFiles, ArchiveNamesUseEnglishMonthsAndTheTwelveHourClock) {
    // With a German default locale, the English month names show that they do not come from the
    // locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));  // "Mär", "Dez" there
    const struct {
        QDateTime when;
        bool failed;
        const char* name;
    } rows[] = {
        {QDateTime(QDate(2026, 3, 3), QTime(9, 5)), true, "Marlix_F_Mar 3__905 AM.txt"},
        {QDateTime(QDate(2018, 7, 6), QTime(14, 45, 59)), false, "Marlix_Jul 6__245 PM.txt"},
        {QDateTime(QDate(2026, 12, 25), QTime(0, 7)), false, "Marlix_Dec 25__1207 AM.txt"},
        {QDateTime(QDate(2026, 1, 1), QTime(12, 30)), true, "Marlix_F_Jan 1__1230 PM.txt"},
        {QDateTime(QDate(2026, 5, 31), QTime(23, 59)), false, "Marlix_May 31__1159 PM.txt"},
    };
    for (const auto& row : rows) {
        // Failed passes get "F_"; 00:07 becomes "1207 AM" and 12:30 becomes "1230 PM".
        EXPECT_EQ(ArchiveBaseName(row.when, row.failed), QLatin1String(row.name))
            << row.when.toString(Qt::ISODate).toStdString();
    }
}

TEST_F(ResultFiles, ArchiveNeverOverwritesAnExistingCopy) {
    // Three passes ending in the same minute, each with a different log.
    QStringList names;
    QList<QByteArray> logs;
    // The clock is never advanced, so all three passes end in the same minute and the later copies
    // get the suffixes (2) and (3).
    for (int pass = 1; pass <= 3; ++pass) {
        OpenResultFiles(s);
        s.ResultsLog.writeLine(QStringLiteral("       pass %1").arg(pass));
        CloseResultFiles(s);
        logs << read(QStringLiteral("MarlixLog.txt"));
        names << ArchiveLog(s);
    }
    EXPECT_EQ(names, QStringList({QStringLiteral("Marlix_Dec 4__350 PM.txt"),
                                  QStringLiteral("Marlix_Dec 4__350 PM (2).txt"),
                                  QStringLiteral("Marlix_Dec 4__350 PM (3).txt")}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(read(names[i]), logs[i]) << names[i].toStdString();

    // A name taken by some other file moves the copy on as well.
    write(QStringLiteral("Marlix_F_Dec 4__350 PM.txt"), "not ours");
    s.AnyFail = true;
    // The failed name is taken by a file that is not an archive, so the copy moves to (2) and
    // leaves that file unchanged.
    EXPECT_EQ(ArchiveLog(s), QStringLiteral("Marlix_F_Dec 4__350 PM (2).txt"));
    EXPECT_EQ(read(QStringLiteral("Marlix_F_Dec 4__350 PM.txt")), QByteArray("not ours"));
}

TEST(ProgramVersion, SevenCharactersBeforeTheFirstSemicolonFromCharacterTen) {
    const struct {
        const char* revision;
        const char* version;
    } rows[] = {
        {"Revision:  A.06.40;  Jul 6, 2018", "A.06.40"},
        {"R;v:      B.01.02; x", "B.01.02"},  // a ";" before character 10 does not count
        {"Revision:  A.06.40", ""},
    };
    // In the first row, the first ";" from character ten on is the 19th character, and the seven
    // characters before it are "A.06.40"; a text with no ";" gives an empty version.
    for (const auto& row : rows) {
        EXPECT_EQ(ProgramVersion(QString::fromLatin1(row.revision)), QLatin1String(row.version))
            << row.revision;
    }
}

TEST_F(ResultFiles, GeneralDateTimeIsShortDateAndTimeWithSeconds) {
    const struct {
        QLocale locale;
        const char* text;
    } rows[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "12/4/26 3:50:48 PM"},
        {QLocale(QLocale::German, QLocale::Germany), "04.12.26 15:50:48"},
        {QLocale::c(), "4 Dec 2026 15:50:48"},
    };
    for (const auto& row : rows) {
        QLocale::setDefault(row.locale);
        // Each locale's short date with seconds: US gives month/day/yy with 12-hour time, Germany
        // gives dd.MM.yy with 24-hour time.
        EXPECT_EQ(GeneralDateTime(s.now()), QLatin1String(row.text))
            << row.locale.name().toStdString();
    }
}

TEST_F(ResultFiles, EveryWriterReportsTheFileItCannotWrite) {
    // A results folder below a plain file cannot exist, even for root.
    write(QStringLiteral("plain"), "x");
    const QString folder = dir.path() + QStringLiteral("/plain/");
    s.ResultsPath = folder;
    const struct {
        const char* what;
        std::function<void()> call;
        QString named;
        const char* reason = "Not a directory";
    } rows[] = {
        {"results log", [&] { OpenResultFiles(s); }, folder + QStringLiteral("MarlixLog.txt")},
        {"status file", [&] { WriteStatusFile(s, QStringLiteral("Started")); },
         folder + QStringLiteral("MarlixStatus.txt")},
        {"loop summary", [&] { WriteLoopSummary(s); },
         folder + QStringLiteral("MarlixLoopSummary.txt")},
        {"archive copy", [&] { ArchiveLog(s); }, folder + QStringLiteral("MarlixLog.txt")},
        {"unique-name folder",
         [&] {
             // With unique names on, opening first creates the folder, so the error names the
             // folder itself.
             window.state().uniqueName = true;
             OpenResultFiles(s);
         },
         folder, "File exists"},
    };
    for (const auto& row : rows) {
        try {
            row.call();
            ADD_FAILURE() << row.what << ": no error";
        } catch (const FileError& e) {
            // The message must hold the quoted path and end with the system's reason after ": ".
            EXPECT_TRUE(e.description().contains(QLatin1Char('"') + row.named))
                << row.what << ": " << e.what();
            EXPECT_TRUE(e.description().endsWith(QLatin1String(": ") + QLatin1String(row.reason)))
                << row.what << ": " << e.what();
        }
    }
    window.state().uniqueName = false;
}

}  // namespace
}  // namespace marlix::testing
