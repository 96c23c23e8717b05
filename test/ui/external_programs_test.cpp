// Which editor View Results starts, and how the log's path reaches it.

#include "ui/external_programs.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace marlix::ui
