// Commands that arrive before their control is available: held in order for
// a script, refused at once for a person, refused always when another
// setting disables the control.

#include <gtest/gtest.h>

#include "app/program.h"
#include "app/session.h"
#include "support/session_fixture.h"

using namespace marlix;
using marlix::testing::SessionFixture;

TEST(HeldCommands, AnEmptyLineBeforeStartUpPressesBeginOnceItHasTheFocus) {
    SessionFixture f;
    f.post(ActionKind::Default);
    f.post(ActionKind::Continue);  // port 2
    f.endInput();
    EXPECT_EQ(RunProgram(*f.session, {}), 0);
    EXPECT_TRUE(f.session->anyPassRun);
    EXPECT_EQ(f.window.state().status, QStringLiteral("Marlix Passed"));
}
