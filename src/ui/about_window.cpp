#include "ui/about_window.h"

#include <QLabel>
#include <QPushButton>

#include "app/test_table.h"
#include "instrument/program_files.h"
#include "ui/fonts.h"
#include "ui/twips.h"

namespace marlix::ui {

AboutWindow::AboutWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAbout"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QStringLiteral("About"));
    setFont(NamedFont("Microsoft Sans Serif", 8.25));
    const qreal dpi = logicalDpiX();
    setFixedSize(TwipsToPixels(4575, dpi), TwipsToPixels(1860, dpi));

    auto* title = new QLabel(this);
    title->setObjectName(QStringLiteral("Label1"));
    title->setGeometry(TwipsRect(120, 120, 4215, 615, dpi));
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // An explicit line break rather than padding blanks: where blanks would
    // wrap depends on the font that stands in for the named one.
    title->setText(QStringLiteral(" Operator's Check\nMarlix Instruments, Service Tools"));
    title->setFont(NamedFont("Microsoft Sans Serif", 9.75, true));

    auto* revision = new QLabel(QString::fromLatin1(marlix::kRevisionText), this);
    revision->setObjectName(QStringLiteral("Label2"));
    revision->setGeometry(TwipsRect(480, 840, 3495, 255, dpi));
    revision->setTextFormat(Qt::PlainText);
    revision->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    revision->setFont(NamedFont("Microsoft Sans Serif", 8.25, true));

    // The program's own version, in the free corner left of Close, so that
    // the fixed texts above stay as they are.
    auto* version = new QLabel(QStringLiteral("Marlix ") + ProgramVersion(), this);
    version->setObjectName(QStringLiteral("lblVersion"));
    version->setGeometry(TwipsRect(120, 1400, 1440, 255, dpi));
    version->setTextFormat(Qt::PlainText);
    version->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    close->setGeometry(TwipsRect(1680, 1320, 1215, 375, dpi));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
}

}  // namespace marlix::ui
