// Which editor View Results starts, how the log's path and the help topic
// reach the other program, and what the window says when none can open them.

#include "ui/external_programs.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QMessageBox>
#include <QTemporaryDir>

#include "window_fixture.h"

namespace marlix::ui {
namespace {

// EditorCall prefers VISUAL and falls back to EDITOR when VISUAL is empty or only blanks. It
// splits the chosen command into a program and its own arguments and appends the log path as one
// final argument. When both are empty it gives std::nullopt, which leaves the file to the
// desktop's handler.
TEST(EditorCall, ChoosesVisualThenEditorAndPassesThePathAsOneArgument) {
    // The path holds spaces and double quotes, so any re-splitting or quote handling of the path
    // itself would turn it into several arguments and fail the comparison.
    const QString log = QStringLiteral("/srv/Service/Results/T6204A_MY1/My \"Log\" 1.txt");
    struct Case {
        const char* what;
        QString visual, editor;
        std::optional<ProgramCall> want;
    };
    const Case cases[] = {
        {"visual with its own arguments", "code --wait", "vi",
         ProgramCall{"code", {"--wait", log}}},
        {"no visual", "", "nano", ProgramCall{"nano", {log}}},
        {"blank visual", "   ", "nano -R", ProgramCall{"nano", {"-R", log}}},
        {"quoted program path", "", "\"/opt/text editor/ed\" -x",
         ProgramCall{"/opt/text editor/ed", {"-x", log}}},
        {"neither: the desktop's choice", "", "", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EditorCall(c.visual, c.editor, log), c.want) << c.what;
    }
}

TEST(HelpTopicUrl, NamesTheFileAndTheTopicAsItsAnchor) {
    // The file name holds a space and a '#'. Both must be percent-encoded in the path (%20, %23)
    // so that the '#' is not read as the start of the fragment; the anchor 1100 is then added as
    // the real fragment.
    const QUrl url = HelpTopicUrl(QStringLiteral("/opt/analyzer help/marlix#help.html"));
    EXPECT_TRUE(url.isLocalFile());
    EXPECT_EQ(url.toLocalFile(), QStringLiteral("/opt/analyzer help/marlix#help.html"));
    EXPECT_EQ(url.fragment(), QStringLiteral("1100"));
    EXPECT_EQ(url.toString(QUrl::FullyEncoded),
              QStringLiteral("file:///opt/analyzer%20help/marlix%23help.html#1100"));
}

}  // namespace

namespace testing {
namespace {

// Receives what the window hands to the desktop instead of a real viewer.
class UrlRecorder : public QObject {
    Q_OBJECT
  public:
    // A handler for the file scheme makes QDesktopServices::openUrl call the open slot with each
    // file URL instead of starting a viewer; the destructor removes it so later tests reach the
    // real desktop again.
    UrlRecorder() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~UrlRecorder() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> opened;
  public slots:
    void open(const QUrl& url) { opened << url; }
};

// The environment of a machine with no launcher and the given editor.
class BareDesktop {
  public:
    // PATH becomes an empty temporary directory, so no launcher such as xdg-open can be found;
    // VISUAL takes the case's command and EDITOR is cleared, and the destructor puts the three
    // saved values back.
    BareDesktop(const QByteArray& visual) : saved_{qgetenv("PATH"), qgetenv("VISUAL"), qgetenv("EDITOR")} {
        qputenv("PATH", emptyDir_.path().toLocal8Bit());
        qputenv("VISUAL", visual);
        qunsetenv("EDITOR");
    }
    ~BareDesktop() {
        qputenv("PATH", saved_[0]);
        qputenv("VISUAL", saved_[1]);
        qputenv("EDITOR", saved_[2]);
    }
  private:
    QTemporaryDir emptyDir_;
    QByteArray saved_[3];
};

class OpeningFilesTest : public WindowTest {};

TEST_F(OpeningFilesTest, HelpOpensTheAnalyzersFileAtItsTopic) {
    UrlRecorder desktop;
    const QString file = QStringLiteral("/srv/analyzer/help/marlix help.html");
    emit model.helpRequested(file);
    // Success means exactly one URL reached the desktop, carrying the file's path and the anchor,
    // and no unopened-file box was made.
    ASSERT_EQ(desktop.opened.size(), 1);
    EXPECT_EQ(desktop.opened[0].toLocalFile(), file);
    EXPECT_EQ(desktop.opened[0].fragment(), QStringLiteral("1100"));
    EXPECT_EQ(window->findChild<QMessageBox*>(QStringLiteral("unopenedFileBox")), nullptr);
}

TEST_F(OpeningFilesTest, AFileNothingCanOpenIsReportedInABoxWithItsPathAndWhy) {
    const QString log = QStringLiteral("/srv/Service/Results/T4412A_MY1/MarlixLog.txt");
    const QString help = QStringLiteral("/srv/analyzer/help/marlix-help.html");
    struct Case {
        const char* what;
        QByteArray visual;
        bool help;
        QString path, reason;
    };
    const Case cases[] = {
        {"View Results, no editor, no launcher", "", false, log, "xdg-open was not found"},
        {"View Results, missing editor", "/nonexistent/editor -w", false, log,
         "The editor /nonexistent/editor could not be started"},
        {"Help, no launcher", "", true, help, "xdg-open was not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BareDesktop desktop(c.visual);
        if (c.help) {
            emit model.helpRequested(c.path);
        } else {
            emit model.viewResultsRequested(c.path);
        }
        auto* box = window->findChild<QMessageBox*>(QStringLiteral("unopenedFileBox"));
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isVisible());
        EXPECT_FALSE(box->isModal()) << "the run goes on while the box is open";
        // The text must begin with "Cannot open", the path and a blank line, with the reason
        // somewhere after it.
        EXPECT_TRUE(box->text().startsWith("Cannot open " + c.path + "\n\n")) << qPrintable(box->text());
        EXPECT_TRUE(box->text().contains(c.reason)) << qPrintable(box->text());
        // Deleting the box keeps the next case's findChild from finding this one instead of its
        // own.
        delete box;
    }
}

}  // namespace
}  // namespace testing
}  // namespace marlix::ui

#include "external_programs_test.moc"
