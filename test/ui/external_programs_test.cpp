// Which editor View Results starts, and how the log's path and the help
// topic reach the other program.

#include "ui/external_programs.h"

#include <gtest/gtest.h>

#include <QDesktopServices>

#include "window_fixture.h"

namespace marlix::ui {
namespace {

TEST(EditorCall, ChoosesVisualThenEditorAndPassesThePathAsOneArgument) {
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
    UrlRecorder() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~UrlRecorder() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> opened;
  public slots:
    void open(const QUrl& url) { opened << url; }
};

class OpeningFilesTest : public WindowTest {};

TEST_F(OpeningFilesTest, HelpOpensTheAnalyzersFileAtItsTopic) {
    UrlRecorder desktop;
    const QString file = QStringLiteral("/srv/analyzer/help/marlix help.html");
    emit model.helpRequested(file);
    ASSERT_EQ(desktop.opened.size(), 1);
    EXPECT_EQ(desktop.opened[0].toLocalFile(), file);
    EXPECT_EQ(desktop.opened[0].fragment(), QStringLiteral("1100"));
}

}  // namespace
}  // namespace testing
}  // namespace marlix::ui

#include "external_programs_test.moc"
