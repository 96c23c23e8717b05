// Help opens the analyzer's help file only when it is on this computer; an
// analyzer reached over the network names a file on its own host.

#include <gtest/gtest.h>

#include "app/session.h"
#include "app/window_handlers.h"
#include "support/session_fixture.h"

using namespace marlix;
using marlix::testing::SessionFixture;

TEST(Help, OpensAFileThatIsHereAndOtherwiseSaysWhereItIs) {
    struct Case {
        QByteArray profile;
        bool opened;
    };
    const Case cases[] = {
        {"{}", true},  // the help page shipped with the project
        {R"({"helpFile": "C:\\Program Files\\Analyzer\\help\\analyzer.chm"})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile.toStdString());
        SessionFixture f(c.profile);
        f.startUp();
        QStringList opened;
        QList<MessageBox> boxes;
        QObject::connect(&f.window, &WindowModel::helpRequested,
                         [&](const QString& file) { opened << file; });
        QObject::connect(&f.window, &WindowModel::messageBoxShown,
                         [&](const MessageBox& box) { boxes << box; });
        f.endInput();
        mnuHelp_Click(*f.session);
        EXPECT_EQ(opened.size(), c.opened ? 1 : 0);
        ASSERT_EQ(boxes.size(), c.opened ? 0 : 1);
        if (!c.opened) {
            const MessageBox& box = boxes.first();
            EXPECT_TRUE(box.text.endsWith(R"(C:\Program Files\Analyzer\help\analyzer.chm)"))
                << qPrintable(box.text);
        }
    }
}
