/*
 * Builds trend charts from TrendSeries and shows them in a scrollable window or writes them to a
 * PNG or SVG file. CreateTrendChart is the shared step: it turns one series into a chart with a
 * value line, pass and fail markers, dashed limit lines, and time and value axes sized to fit.
 * WriteTrendPicture lays those charts out on a graphics scene in the grid that TrendPictureSize
 * measures, under a title band, and then renders the scene. TrendWindow puts the same charts into
 * chart views, using as many columns as the screen allows.
 */
#include "ui/trend_charts.h"

#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QScatterSeries>
#include <QScrollArea>
#include <QSvgGenerator>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace marlix::ui {

namespace {

const QColor kValueColour(30, 90, 180);
const QColor kLimitColour(200, 40, 40);

// Labels that tell passes apart at the span they cover: loop passes at time
// scale 0 lie milliseconds apart, a fleet's over months.
QString timeFormat(qint64 spanMs) {
    // The thresholds are strict. A span of exactly one hour still gets hh:mm:ss, while 90 minutes
    // (5,400,000 ms) is over 3,600,000 and gets month, day, hour and minute.
    if (spanMs > 2LL * 24 * 3600 * 1000) return QStringLiteral("yyyy-MM-dd");
    if (spanMs > 3600LL * 1000) return QStringLiteral("MM-dd hh:mm");
    if (spanMs > 60LL * 1000) return QStringLiteral("hh:mm:ss");
    return QStringLiteral("hh:mm:ss.zzz");
}

QString heading(const TrendSeries& t) {
    // A margin of 0.237 rounds to 24 and ends the text with ", margin 24%)". With no margin, the
    // parenthesis closes right after the status text.
    QString text = t.description + QStringLiteral("  (") + TrendStatusText(t);
    if (t.margin) text += QStringLiteral(", margin %1%").arg(qRound(*t.margin * 100));
    return text + QLatin1Char(')');
}

}  // namespace

QSize TrendPictureSize(qsizetype count) {
    // Rounds the division up, with at least one row. For example, 7 charts give (7+2)/3 = 3 rows,
    // so 1320 by 40 + 900 = 940 pixels; 0 charts still give 1320 by 340.
    const qsizetype rows = std::max<qsizetype>(1, (count + kTrendColumns - 1) / kTrendColumns);
    return {kTrendColumns * kTrendChartSize.width(),
            kTrendTitleHeight + int(rows) * kTrendChartSize.height()};
}

QChart* CreateTrendChart(const TrendSeries& t) {
    auto* chart = new QChart;
    chart->setTitle(heading(t));
    QFont titleFont = chart->titleFont();
    titleFont.setPointSizeF(9);
    titleFont.setBold(t.status == TrendStatus::FailingNow || (t.outlook && *t.outlook < 0.2));
    chart->setTitleFont(titleFont);
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setMargins(QMargins(4, 4, 4, 4));

    // The line joins every point in the order given. Passed and failed points go to separate
    // scatter series, so failures stand out as larger red squares with a black border.
    auto* values = new QLineSeries;
    values->setColor(kValueColour);
    auto* points = new QScatterSeries;
    points->setColor(kValueColour);
    points->setBorderColor(kValueColour);
    points->setMarkerSize(6);
    auto* failed = new QScatterSeries;
    failed->setColor(kLimitColour);
    failed->setBorderColor(Qt::black);
    failed->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    failed->setMarkerSize(10);

    qint64 first = 0, last = 0;
    double low = INFINITY, high = -INFINITY;
    for (const TrendPoint& p : t.points) {
        const qint64 x = p.when.toMSecsSinceEpoch();
        // The first point's time is taken while the line series is still empty. last ends as the
        // final point's time, so the axis runs from the first point given to the last.
        if (values->count() == 0) first = x;
        last = x;
        values->append(double(x), p.value);
        (p.passed ? points : failed)->append(double(x), p.value);
        low = std::min(low, p.value);
        high = std::max(high, p.value);
    }
    // Also reached with no points, where both values stay 0. Widening by a second on each side
    // keeps the time axis from having a zero span.
    if (last == first) {  // one pass: give it some room
        first -= 1000;
        last += 1000;
    }
    chart->addSeries(values);
    chart->addSeries(points);
    chart->addSeries(failed);
    // Only limits that are set get a line, drawn from first to last. Each limit also widens low
    // and high so that its line lies inside the value range.
    for (const std::optional<double>& limit : {t.lower, t.upper}) {
        if (!limit) continue;
        auto* line = new QLineSeries;
        QPen pen(kLimitColour);
        pen.setStyle(Qt::DashLine);
        pen.setWidthF(1.5);
        line->setPen(pen);
        line->append(double(first), *limit);
        line->append(double(last), *limit);
        chart->addSeries(line);
        low = std::min(low, *limit);
        high = std::max(high, *limit);
    }

    auto* x = new QDateTimeAxis;
    x->setFormat(timeFormat(last - first));
    x->setTickCount(4);
    x->setRange(QDateTime::fromMSecsSinceEpoch(first), QDateTime::fromMSecsSinceEpoch(last));
    auto* y = new QValueAxis;
    // The pad is 8% of the spread: values 10..20 give 0.8 and a range of 9.2..20.8. A flat series
    // at 4 gets 5% of its size, 0.2, and a flat series at 0 gets the floor of 0.01.
    const double pad = high > low ? (high - low) * 0.08 : std::max(std::fabs(high) * 0.05, 0.01);
    y->setRange(low - pad, high + pad);
    y->setTitleText(t.unit);
    QFont axisFont = x->labelsFont();
    axisFont.setPointSizeF(7);
    x->setLabelsFont(axisFont);
    y->setLabelsFont(axisFont);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    // Axes are attached only after every series and both axes are on the chart, the order Qt
    // Charts expects. The limit lines share the same axes as the values.
    for (QAbstractSeries* s : chart->series()) {
        s->attachAxis(x);
        s->attachAxis(y);
    }
    return chart;
}

bool WriteTrendPicture(const QList<TrendSeries>& trends, const QString& title, const QString& path,
                       QString* error) {
    // The suffix test ignores case, so "plot.PNG" is accepted. Any other name, such as "plot.jpg",
    // returns false with a message and writes nothing.
    const bool asSvg = path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive);
    if (!asSvg && !path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
        *error = QStringLiteral("Cannot write a picture named \"%1\": give a name ending in .png or .svg")
                     .arg(path);
        return false;
    }
    const QSize size = TrendPictureSize(trends.size());
    QGraphicsScene scene(0, 0, size.width(), size.height());
    scene.setBackgroundBrush(Qt::white);
    // The first line in bold, what the order means under it in small type:
    // both fit the band at the width of a single column.
    const qsizetype cut = title.indexOf(QLatin1Char('\n'));
    // With no newline, cut is -1 and left(-1) returns the whole title, which is then set at 12
    // points and centred in the band.
    auto* heading = scene.addSimpleText(title.left(cut));
    QFont font = heading->font();
    font.setPointSizeF(cut < 0 ? 12 : 10);
    font.setBold(true);
    heading->setFont(font);
    if (cut < 0) {
        heading->setPos(12, (kTrendTitleHeight - heading->boundingRect().height()) / 2);
    } else {
        // Text after the first newline becomes a wrapping 7-point block, 24 pixels narrower than
        // the picture, set just under the 10-point heading.
        auto* meaning = scene.addText(title.mid(cut + 1));
        QFont small = meaning->font();
        small.setPointSizeF(7);
        meaning->setFont(small);
        meaning->setTextWidth(size.width() - 24);
        heading->setPos(12, 3);
        meaning->setPos(8, 3 + heading->boundingRect().height() - 4);
    }
    for (qsizetype i = 0; i < trends.size(); ++i) {
        QChart* chart = CreateTrendChart(trends[i]);
        scene.addItem(chart);  // the scene owns it
        // Chart i goes in column i % 3 and row i / 3, below the band. For example, i = 4 lands at
        // x 440, y 40 + 300 = 340.
        chart->setGeometry(QRectF(QPointF((i % kTrendColumns) * kTrendChartSize.width(),
                                          kTrendTitleHeight + (i / kTrendColumns) * kTrendChartSize.height()),
                                  kTrendChartSize));
    }

    if (asSvg) {
        QSvgGenerator svg;
        svg.setFileName(path);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(title);
        QPainter painter;
        // If the painter cannot open the file, the error names the path and nothing is rendered.
        if (!painter.begin(&svg)) {
            *error = QStringLiteral("Cannot write \"%1\"").arg(path);
            return false;
        }
        scene.render(&painter, QRectF(QPointF(0, 0), size), scene.sceneRect());
        painter.end();
        return true;
    }
    // The PNG is drawn into a white ARGB image. The painter lives in its own block so that it has
    // finished before save reads the image.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        scene.render(&painter, QRectF(QPointF(0, 0), size), scene.sceneRect());
    }
    if (!image.save(path, "PNG")) {
        *error = QStringLiteral("Cannot write \"%1\"").arg(path);
        return false;
    }
    return true;
}

TrendWindow::TrendWindow(const QList<TrendSeries>& trends, const QString& instrument,
                         const QString& caption, QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmTrend"));
    setWindowTitle(instrument.isEmpty() ? tr("Trend") : tr("Trend: %1").arg(instrument));
    // Escape, Ctrl+W and the frame all delete the window on close, so each opening builds a fresh
    // one.
    setAttribute(Qt::WA_DeleteOnClose);
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }
    auto* outer = new QVBoxLayout(this);
    auto* label = new QLabel(caption, this);
    label->setObjectName(QStringLiteral("lblTrendTitle"));
    label->setWordWrap(true);
    outer->addWidget(label);
    // As many columns as the screen's free area holds beside the grid's
    // margins and the vertical scroll bar: no sideways scrolling.
    constexpr int kFrame = 40;    // title bar and borders the window manager adds
    constexpr int kMargins = 110;
    QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QRect free = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    // A free width of 1920 gives (1920 − 150) / 440 = 4, clamped to 3 columns; 1366 gives 1216 /
    // 440 = 2. Below 590 the clamp still keeps one column.
    const int columns = std::clamp((free.width() - kFrame - kMargins) / kTrendChartSize.width(), 1, kTrendColumns);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto* grid = new QWidget(scroll);
    auto* layout = new QGridLayout(grid);
    if (trends.isEmpty()) layout->addWidget(new QLabel(tr("No passes recorded yet."), grid), 0, 0);
    for (qsizetype i = 0; i < trends.size(); ++i) {
        // The chart view takes ownership of the new chart.
        auto* view = new QChartView(CreateTrendChart(trends[i]), grid);
        view->setRenderHint(QPainter::Antialiasing);
        view->setMinimumSize(kTrendChartSize);
        layout->addWidget(view, int(i / columns), int(i % columns));
    }
    scroll->setWidget(grid);
    outer->addWidget(scroll);
    // Never wider or taller than the screen's free area, frame included.
    const QSize wanted = QSize(columns * kTrendChartSize.width() + kMargins, 2 * kTrendChartSize.height() + 120)
                             .boundedTo(QSize(free.width() - kFrame, free.height() - kFrame));
    // The wanted size is columns × 440 + 110 wide and two chart rows plus 120 high, so 1430 by 720
    // for three columns. It is then cut down to the free area less the frame.
    resize(wanted);
    // To estimate the frame, half the allowance is added to the width and all of it to the height
    // before centring; left and top are then held inside the free area.
    QRect frame(QPoint(0, 0), wanted + QSize(kFrame / 2, kFrame));
    frame.moveCenter(free.center());
    move(std::max(frame.left(), free.left()), std::max(frame.top(), free.top()));
}

}  // namespace marlix::ui
