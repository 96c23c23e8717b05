#pragma once

// The fixed texts of the test description window, indexed like the core's
// test table (0..7). Kept apart from any widget so the text can be checked
// line by line.

#include <QString>
#include <QStringList>

#include "app/test_table.h"

namespace marlix::ui {

using marlix::kTestCount;

// The test's full name, as the results log names it (index 4 is
// "Src Attenuator (Ref=15dB)", not the grid's shorter caption).
QString TestName(int index);

// "Test Description for " and the test's name.
QString TestDescriptionTitle(int index);

// The description as it is drawn, one entry per text line. Leading and
// trailing blanks, empty lines and single-blank lines are part of the text.
QStringList TestDescription(int index);

}  // namespace marlix::ui
