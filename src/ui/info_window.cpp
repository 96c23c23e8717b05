/*
 * Builds the fixed-size test description window from twips coordinates and fills it for one test.
 * DescriptionArea paints its lines on its Base colour, one per font line spacing, and lineRect
 * gives the band each line occupies. InfoWindow places a title label, that area and a Close
 * button. dispInfo shows the window and replaces both texts with those for the given test index.
 */
#include "ui/info_window.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "ui/fonts.h"
#include "ui/test_descriptions.h"
#include "ui/twips.h"

namespace marlix::ui {

void DescriptionArea::setLines(const QStringList& lines) {
    lines_ = lines;
    update();
}

QRect DescriptionArea::lineRect(int i) const {
    const int height = fontMetrics().lineSpacing();
    return QRect(0, i * height, width(), height);
}

void DescriptionArea::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    p.setPen(palette().color(QPalette::Text));
    const int ascent = fontMetrics().ascent();
    for (int i = 0; i < lines_.size(); ++i) {
        // Text is drawn at its baseline, so the y is the band's top plus the ascent. Lines that
        // fall below the area's height are clipped by the widget.
        p.drawText(QPoint(0, lineRect(i).top() + ascent), lines_[i]);
    }
}

InfoWindow::InfoWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmInfo"));
    // Closing deletes the window, which is why its owner must hold it through a guarded pointer
    // and make a new one afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Marlix Info"));
    const qreal dpi = logicalDpiX();
    // The size is fixed in twips and converted at this window's DPI, so it scales with the display
    // but cannot be resized.
    setFixedSize(TwipsToPixels(6630, dpi), TwipsToPixels(4260, dpi));

    setFont(NamedFont("Arial", 9.75));
    QPalette grey = palette();
    grey.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(grey);
    setAutoFillBackground(true);

    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("lblTitle"));
    title_->setGeometry(TwipsRect(600, 0, 5535, 375, dpi));
    title_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(NamedFont("MS Sans Serif", 13.5, true));

    text_ = new DescriptionArea(this);
    text_->setObjectName(QStringLiteral("pic1"));
    text_->setGeometry(TwipsRect(120, 360, 6375, 3405, dpi));
    QPalette paper = text_->palette();
    paper.setColor(QPalette::Base, QColor(255, 255, 192));
    paper.setColor(QPalette::Text, Qt::black);
    text_->setPalette(paper);

    close_ = new QPushButton(QStringLiteral("&Close"), this);
    close_->setObjectName(QStringLiteral("cmdClose"));
    close_->setGeometry(TwipsRect(2640, 3840, 1215, 375, dpi));
    close_->setFont(NamedFont("MS Sans Serif", 8.25, true));
    connect(close_, &QPushButton::clicked, this, &QWidget::close);
}

void InfoWindow::dispInfo(int index) {
    show();
    raise();
    title_->setText(TestDescriptionTitle(index));
    text_->setLines(TestDescription(index));
}

}  // namespace marlix::ui
