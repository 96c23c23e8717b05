#include "ui/fonts.h"

#include <QStringList>

namespace marlix::ui {

void InstallFontSubstitutes() {
    // A function-local static is initialised once, and thread-safely, so the substitutions are
    // inserted on the first call only; later calls just read the flag.
    static const bool installed = [] {
        const QStringList narrowSans = {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                                        QStringLiteral("Nimbus Sans"),
                                        QStringLiteral("DejaVu Sans Condensed")};
        for (const char* family : {"Microsoft Sans Serif", "MS Sans Serif", "Arial"}) {
            QFont::insertSubstitutions(QString::fromLatin1(family), narrowSans);
        }
        return true;
    }();
    Q_UNUSED(installed);
}

QFont NamedFont(const char* family, qreal points, bool bold) {
    InstallFontSubstitutes();
    QFont font{QString::fromLatin1(family)};
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

}  // namespace marlix::ui
