#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "instrument/program_files.h"

using namespace marlix;

namespace {

void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

}  // namespace

// Installed under any prefix, and in a build folder, the program finds its
// files from where it lies.
TEST(DataFile, FoundBesideTheProgramUnderAnyPrefixOrInTheBuildFolder) {
    QTemporaryDir dir;
    const QString prefix = dir.path() + "/opt/marlix";
    touch(prefix + "/share/marlix/help/marlix-help.html");
    EXPECT_EQ(DataFile("help/marlix-help.html", prefix + "/bin"),
              prefix + "/share/marlix/help/marlix-help.html");

    const QString build = dir.path() + "/build";
    touch(build + "/share/marlix/help/marlix-help.html");
    EXPECT_EQ(DataFile("help/marlix-help.html", build), build + "/share/marlix/help/marlix-help.html");

    // Nowhere: the place of an installed program, for the message about it.
    EXPECT_EQ(DataFile("help/none.html", prefix + "/bin"), prefix + "/share/marlix/help/none.html");
}

TEST(DataFile, TheRunningTestSuiteFindsTheShippedHelpThroughTheBuildFolder) {
    const QString help = DataFile("help/marlix-help.html");
    EXPECT_TRUE(QFile::exists(help)) << qPrintable(help);
    EXPECT_EQ(QFileInfo(help).canonicalFilePath(),
              QFileInfo(MARLIX_SOURCE_DIR "/profiles/help/marlix-help.html").canonicalFilePath());
}
