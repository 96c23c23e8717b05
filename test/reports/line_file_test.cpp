/*
 * Tests LineFile against a separate reader of the same path. Each writeLine must add the text with
 * a CRLF ending and be readable on disk before close. Opening again empties the file. A failed
 * write throws a FileError that names the path and the system's reason, and writing without
 * opening throws as well.
 */
#include "reports/line_file.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include "instrument/errors.h"

namespace marlix {
namespace {

TEST(LineFile, EachLineReachesTheFileBeforeClose) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("lines.txt"));
    QFile reader(path);

    LineFile file;
    file.open(path);
    file.writeLine(QStringLiteral("first"));
    // An empty string still writes its CRLF, so a blank line is kept.
    file.writeLine(QString());
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    EXPECT_EQ(reader.readAll(), QByteArray("first\r\n\r\n"));
    reader.close();

    // Opening again starts the file afresh.
    file.open(path);
    EXPECT_EQ(QFileInfo(path).size(), 0);
    file.writeLine(QStringLiteral("second"));
    file.close();
    EXPECT_FALSE(file.isOpen());
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    EXPECT_EQ(reader.readAll(), QByteArray("second\r\n"));
}

TEST(LineFile, FullDiskNamesTheFileAndTheReason) {
    // /dev/full accepts an open but fails every write with ENOSPC. Where that device is absent,
    // the test is skipped.
    if (!QFileInfo::exists(QStringLiteral("/dev/full"))) GTEST_SKIP() << "no /dev/full here";
    LineFile file;
    file.open(QStringLiteral("/dev/full"));
    try {
        file.writeLine(QStringLiteral("a line"));
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(e.description(),
                  QStringLiteral("Cannot write \"/dev/full\": No space left on device"));
    }
}

TEST(LineFile, WritingWithoutOpeningIsAnError) {
    LineFile file;
    EXPECT_THROW(file.writeLine(QStringLiteral("x")), FileError);
}

}  // namespace
}  // namespace marlix
