#pragma once

#include <QFont>

namespace marlix::ui {

// The window names the fonts of its layout; where they are not installed,
// Qt's nearest match is usually far wider and clips the captions. Metric
// matches and a condensed face stand in first. Safe to call repeatedly.
void InstallFontSubstitutes();

// The named family at a point size; installs the substitutes on first use.
QFont NamedFont(const char* family, qreal points, bool bold = false);

}  // namespace marlix::ui
