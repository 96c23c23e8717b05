#pragma once

// Trend plots: one chart per measurement, its values over the passes, its
// limit lines and its failed points marked; in a window and as a picture.

#include <QList>
#include <QSize>
#include <QString>
#include <QWidget>

#include "reports/trend.h"

QT_BEGIN_NAMESPACE
class QChart;
QT_END_NAMESPACE

namespace marlix::ui {

// A picture is a grid of this many charts across, each of this size, under a
// title band.
inline constexpr int kTrendColumns = 3;
inline constexpr QSize kTrendChartSize{440, 300};
inline constexpr int kTrendTitleHeight = 40;

// The picture's size for `count` charts.
QSize TrendPictureSize(qsizetype count);

// A new chart (the caller owns it) for one measurement.
QChart* CreateTrendChart(const TrendSeries& trend);

// The charts as a PNG picture, or SVG for a name ending in ".svg"; any
// other name is refused.
bool WriteTrendPicture(const QList<TrendSeries>& trends, const QString& title,
                       const QString& path, QString* error);

// The window of the "Trend" menu: every measurement's chart, ranked; its
// title names the instrument. It opens inside the screen's free area and
// closes with Escape or Ctrl+W.
class TrendWindow : public QWidget {
    Q_OBJECT
public:
    TrendWindow(const QList<TrendSeries>& trends, const QString& instrument, const QString& caption,
                QWidget* parent = nullptr);
};

}  // namespace marlix::ui
